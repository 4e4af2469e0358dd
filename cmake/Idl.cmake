# sarnet_idl(TARGET target IDL file.idl [PROXIES])
# Runs idlgen on the IDL file at build time, adds the generated source to the target and the
# folder of the generated header (named after the IDL file) to its include path. When the IDL
# declares a library, its binary type library becomes a resource of the target (TYPELIB 1 for
# the first IDL file, 2 for the next), or, for an object library, of each module that links it.
function(sarnet_idl)
    cmake_parse_arguments(ARG "PROXIES" "TARGET;IDL" "" ${ARGN})
    if(NOT ARG_TARGET OR NOT ARG_IDL)
        message(FATAL_ERROR "sarnet_idl needs TARGET and IDL")
    endif()
    get_filename_component(idl ${ARG_IDL} ABSOLUTE)
    get_filename_component(stem ${ARG_IDL} NAME_WE)
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/idl/${ARG_TARGET})
    set(header ${out_dir}/${stem}.h)
    set(source ${out_dir}/${stem}_idl.cpp)
    set(typelib ${out_dir}/${stem}.tlb)
    set(flags)
    if(ARG_PROXIES)
        set(flags --proxies)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${idl})
    file(STRINGS ${idl} libraries REGEX "^[ \t]*library[ \t]")
    add_custom_command(
        OUTPUT ${header} ${source} ${typelib}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
        COMMAND idlgen ${flags} ${idl} ${header} ${source} ${typelib}
        DEPENDS idlgen ${idl}
        COMMENT "Generating C++ from ${stem}.idl"
        VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE ${header} ${source})
    target_include_directories(${ARG_TARGET} PRIVATE ${out_dir})
    if(libraries)
        set_property(TARGET ${ARG_TARGET} APPEND PROPERTY SARNET_TYPELIBS ${typelib})
        get_target_property(kind ${ARG_TARGET} TYPE)
        if(NOT kind MATCHES "^(OBJECT|STATIC)_LIBRARY$")
            _sarnet_request_resource_table(${ARG_TARGET})
        endif()
    endif()
endfunction()

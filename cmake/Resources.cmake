# sarnet_embed_resources(TARGET [RESOURCE TYPE ID FILE]...)
# Embeds files into TARGET (a shared library or a program) as resources that FindResource,
# LoadResource and SizeofResource find through the module's handle. TYPE is an RT_* name
# (RT_ICON, RT_GROUP_ICON, RT_BITMAP, RT_STRING, ...), a number or a string ("REGISTRY",
# "TYPELIB"); ID is a number or a string. An .ico file given as RT_GROUP_ICON is split into
# its group and icon resources; a .bmp file given as RT_BITMAP loses its file header, as the
# resource compiler does. Call it once per target. The type libraries of the target's IDL files
# (sarnet_idl) join them as TYPELIB 1, 2, ... unless the target lists a TYPELIB itself.
set(_SARNET_RT_CURSOR 1)
set(_SARNET_RT_BITMAP 2)
set(_SARNET_RT_ICON 3)
set(_SARNET_RT_MENU 4)
set(_SARNET_RT_DIALOG 5)
set(_SARNET_RT_STRING 6)
set(_SARNET_RT_FONTDIR 7)
set(_SARNET_RT_FONT 8)
set(_SARNET_RT_ACCELERATOR 9)
set(_SARNET_RT_RCDATA 10)
set(_SARNET_RT_MESSAGETABLE 11)
set(_SARNET_RT_GROUP_CURSOR 12)
set(_SARNET_RT_GROUP_ICON 14)
set(_SARNET_RT_VERSION 16)
set(_SARNET_RT_HTML 23)
set(_SARNET_RT_MANIFEST 24)

# The C++ initialisers "id, name" of a resource type or name.
function(_sarnet_resource_key value out)
    if(DEFINED _SARNET_${value})
        set(${out} "${_SARNET_${value}}u, nullptr" PARENT_SCOPE)
    elseif(value MATCHES "^[0-9]+$")
        if(value GREATER 65535)
            message(FATAL_ERROR "sarnet_embed_resources: ${value} is not a 16-bit number")
        endif()
        set(${out} "${value}u, nullptr" PARENT_SCOPE)
    elseif(value MATCHES "^[A-Za-z0-9_. -]+$")
        string(TOUPPER "${value}" upper)
        set(${out} "0u, \"${upper}\"" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "sarnet_embed_resources: unusable resource type or name '${value}'")
    endif()
endfunction()

function(sarnet_embed_resources target)
    get_target_property(done ${target} SARNET_RESOURCES_EMBEDDED)
    if(done)
        message(FATAL_ERROR "sarnet_embed_resources: called twice for ${target}")
    endif()
    set_target_properties(${target} PROPERTIES SARNET_RESOURCES_EMBEDDED TRUE)

    set(args ${ARGN})
    list(LENGTH args count)
    math(EXPR rest "${count} % 4")
    if(NOT rest EQUAL 0)
        message(FATAL_ERROR "sarnet_embed_resources: expected RESOURCE TYPE ID FILE groups")
    endif()
    set(resources "")
    while(args)
        list(POP_FRONT args keyword type id file)
        if(NOT keyword STREQUAL "RESOURCE")
            message(FATAL_ERROR "sarnet_embed_resources: expected RESOURCE, got '${keyword}'")
        endif()
        get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "sarnet_embed_resources: cannot embed '${path}'")
        endif()
        list(APPEND resources RESOURCE "${type}" "${id}" "${path}")
    endwhile()
    set_property(TARGET ${target} APPEND PROPERTY SARNET_RESOURCES ${resources})
    _sarnet_request_resource_table(${target})
endfunction()

# The table is written once every directory is read, so that the type libraries of IDL files
# (sarnet_idl) join the resources a target lists, whichever comes first.
function(_sarnet_request_resource_table target)
    get_target_property(requested ${target} SARNET_RESOURCE_TABLE_REQUESTED)
    if(NOT requested)
        set_target_properties(${target} PROPERTIES SARNET_RESOURCE_TABLE_REQUESTED TRUE)
        # Deferred arguments are expanded when the call runs, so the name goes in literally.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                                  CALL _sarnet_write_resource_table [[${target}]])")
    endif()
endfunction()

# The type libraries a target carries: its own IDL files', then those of the object libraries
# it links, as TYPELIB 1, 2, ... unless it lists a TYPELIB resource itself.
function(_sarnet_typelib_resources target out)
    set(files "")
    get_target_property(own ${target} SARNET_TYPELIBS)
    if(own)
        list(APPEND files ${own})
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
        if(TARGET ${link})
            get_target_property(kind ${link} TYPE)
            get_target_property(linked ${link} SARNET_TYPELIBS)
            if(kind STREQUAL "OBJECT_LIBRARY" AND linked)
                list(APPEND files ${linked})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(resources "")
    set(id 1)
    foreach(file IN LISTS files)
        list(APPEND resources RESOURCE TYPELIB ${id} "${file}")
        math(EXPR id "${id} + 1")
    endforeach()
    set(${out} "${resources}" PARENT_SCOPE)
endfunction()

function(_sarnet_write_resource_table target)
    string(MAKE_C_IDENTIFIER "${target}" tag)
    get_target_property(args ${target} SARNET_RESOURCES)
    if(NOT args)
        set(args "")
    endif()
    string(TOUPPER "${args}" upper)
    if(NOT upper MATCHES "(^|;)RESOURCE;TYPELIB;")
        _sarnet_typelib_resources(${target} typelibs)
        list(APPEND args ${typelibs})
    endif()
    if(NOT args)
        return()
    endif()

    set(assembly "")
    set(declarations "")
    set(entries "")
    set(files "")
    set(index 0)
    while(args)
        list(POP_FRONT args keyword type id file)
        if(NOT keyword STREQUAL "RESOURCE")
            message(FATAL_ERROR "sarnet_embed_resources: expected RESOURCE, got '${keyword}'")
        endif()
        set(path "${file}")
        if(path MATCHES "[\"\\\\]")
            message(FATAL_ERROR "sarnet_embed_resources: cannot embed '${path}'")
        endif()
        _sarnet_resource_key("${type}" typeKey)
        _sarnet_resource_key("${id}" idKey)
        set(symbol "sarnet_resource_${tag}_${index}")
        string(APPEND assembly
            "    \".balign 16\\n.globl ${symbol}\\n.hidden ${symbol}\\n${symbol}:\\n\"\n"
            "    \".incbin \\\"${path}\\\"\\n\"\n"
            "    \".globl ${symbol}_end\\n.hidden ${symbol}_end\\n${symbol}_end:\\n\"\n")
        string(APPEND declarations
            "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char ${symbol}[];\n"
            "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char ${symbol}_end[];\n")
        string(APPEND entries "    {${typeKey}, ${idKey}, ${symbol}, ${symbol}_end},\n")
        list(APPEND files "${path}")
        math(EXPR index "${index} + 1")
    endwhile()

    get_target_property(binaryDir ${target} BINARY_DIR)
    set(source "${binaryDir}/${target}_resources.cpp")
    file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT
"// Resources of @target@, generated by sarnet_embed_resources.
#include \"platform/kernel/ResourceTable.h\"

__asm__(\".pushsection .rodata.sarnet_resources,\\\"a\\\",%progbits\\n\"
@assembly@    \".popsection\\n\");

@declarations@
extern \"C\" __attribute__((visibility(\"default\"), used)) const SarnetResourceEntry
    SarnetResourceTable[] = {
@entries@    {0u, nullptr, 0u, nullptr, nullptr, nullptr},
};
")
    target_sources(${target} PRIVATE "${source}")
    set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${files}")
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
        # A program's table must be visible to dlsym as well.
        target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=SarnetResourceTable")
    endif()
endfunction()

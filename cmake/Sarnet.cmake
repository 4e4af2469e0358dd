include(${CMAKE_CURRENT_LIST_DIR}/Idl.cmake)

# sarnet_add_test(NAME SOURCES src... [LIBS lib...])
# A GoogleTest executable whose cases ctest runs one by one. Each case makes its own prefix
# (see tests/support/TempPrefix.h), so cases may run in parallel.
function(sarnet_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE platform sarnet_testsupport GTest::gtest_main
                          ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(SARNET_TSAN)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ThreadCheckerDefaults.cpp)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "SARNET_BUILD_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)
endfunction()

# sarnet_add_bench(NAME SOURCES src... [LIBS lib...]): a benchmark that prints its figures.
function(sarnet_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE platform sarnet_testsupport ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

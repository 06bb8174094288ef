# vorna_test_groups(TARGET [EACH_TEST] [PROPERTIES name value...])
#
# Registers the GoogleTest executable TARGET with CTest as one entry per source
# folder of its tests (named for the folder, "core/fs"), each running that
# folder's test suites in one process. A process per test would start the
# sanitised executable hundreds of times, and the starts cost far more than the
# tests. EACH_TEST registers one entry per test instead (named "Suite.Test"),
# for a few long tests that should run beside each other.
#
# The tests are listed when CTest runs (the executable must exist by then), not
# when the build is configured, and listed again only after it was relinked. A
# failing entry prints its output: GoogleTest's "[  FAILED  ]" lines name each
# failing test, and the last "[ RUN      ]" line the one that crashed or hung.
# To run one folder: `ctest --preset test -R '^core/fs$'`.

set(VORNA_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/vorna_list_test_groups.cmake)

function(vorna_test_groups target)
    cmake_parse_arguments(ARG "EACH_TEST" "" "PROPERTIES" ${ARGN})
    set(group_by folder)
    if(ARG_EACH_TEST)
        set(group_by test)
    endif()
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(GENERATE OUTPUT ${base}_groups_include.cmake CONTENT
"set(vorna_test_executable [==[$<TARGET_FILE:${target}>]==])
set(vorna_test_source_dir [==[${PROJECT_SOURCE_DIR}]==])
set(vorna_test_binary_dir [==[${PROJECT_BINARY_DIR}]==])
set(vorna_test_group_by ${group_by})
set(vorna_test_properties [==[${ARG_PROPERTIES}]==])
set(vorna_test_list_base [==[${base}]==])
include([==[${VORNA_TEST_GROUPS_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_groups_include.cmake)
endfunction()

# vorna_test_groups(TARGET [EACH_TEST] [PROPERTIES name value...])
#
# Registers the GoogleTest executable TARGET with CTest as one entry per source
# folder of its tests (named for the folder, "core/fs"), each running that
# folder's test suites in one process. A process per test would start the
# sanitised executable hundreds of times, and the starts cost far more than the
# tests. A folder with more than VORNA_TEST_PART_SIZE tests is cut into parts of
# whole suites, each an entry: "ui/explorer/1", "ui/explorer/2", ..., so that no
# entry outlasts its share of a two-core machine. Each end-to-end case
# (*_e2e_test.cpp) is an entry of its own, "ui/explorer/e2e/Suite.Test"; so is
# each case of the sources named by vorna_test_cases_apart(TARGET source...),
# whose cases each take long (a model run in a real worker process), named
# "platform/model_worker/Suite.Test". Those run one at a time (a CTest resource
# lock named for their source), as they did in one process, beside the others,
# and start early (a CTest cost of 100) since together they take long.
# EACH_TEST registers one entry per test instead (named "Suite.Test"), for a
# few long tests that should run beside each other.
#
# Every entry is labelled with its tests' folder, whatever its name, so a
# folder's tests run with `ctest --preset test -L '^ui/explorer$'` (its parts,
# its end-to-end cases and its EACH_TEST entries). The name alone selects an
# uncut folder's tests but not its end-to-end cases: `-R '^core/query$'`.
#
# The tests are listed when CTest runs (the executable must exist by then), not
# when the build is configured, and listed again only after it was relinked. A
# failing entry prints its output: GoogleTest's "[  FAILED  ]" lines name each
# failing test, and the last "[ RUN      ]" line the one that crashed or hung.

set(VORNA_TEST_PART_SIZE 20 CACHE STRING "The most tests one CTest entry of a folder runs")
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
set(vorna_test_part_size ${VORNA_TEST_PART_SIZE})
set(vorna_test_cases_apart [==[$<TARGET_PROPERTY:${target},VORNA_TEST_CASES_APART>]==])
set(vorna_test_properties [==[${ARG_PROPERTIES}]==])
set(vorna_test_list_base [==[${base}]==])
include([==[${VORNA_TEST_GROUPS_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_groups_include.cmake)
endfunction()

function(vorna_test_cases_apart target)
    foreach(source IN LISTS ARGN)
        get_filename_component(source ${source} ABSOLUTE)
        set_property(TARGET ${target} APPEND PROPERTY VORNA_TEST_CASES_APART ${source})
    endforeach()
endfunction()

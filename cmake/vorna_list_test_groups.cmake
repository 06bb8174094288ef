# Run by CTest (see VornaTestGroups.cmake) with these set:
#   vorna_test_executable   the GoogleTest executable
#   vorna_test_source_dir   the source tree, to name folders relative to it
#   vorna_test_binary_dir   the build tree, where the compiler ran
#   vorna_test_group_by     folder (an entry per folder of test sources, cut into parts
#                           of at most vorna_test_part_size tests, its end-to-end cases
#                           in an entry of their own) or test
#   vorna_test_part_size    the most tests a folder's entry runs
#   vorna_test_cases_apart  test sources (absolute) whose cases are each an entry
#   vorna_test_properties   CTest properties of every entry
#   vorna_test_list_base    where the test list (.json) and the entries (.cmake) go
#
# Lists the executable's tests with their source files (GoogleTest's JSON list)
# and adds one CTest entry per group. The entries are cached until the
# executable or this script changes.
cmake_policy(VERSION 3.25)

# This run's list and entries go to files of its own and are renamed into place:
# CTest runs this script in every ctest process, and ctest processes side by side
# on one build folder (the smoke entry's parts) removed each other's list while it
# was read. (file(LOCK) ends ctest 3.25 with a segmentation fault.)
string(RANDOM LENGTH 12 run_id)
set(list_json "${vorna_test_list_base}_tests.${run_id}.json")
string(MD5 shape "${vorna_test_part_size};${vorna_test_cases_apart}")
set(entries "${vorna_test_list_base}_entries_${shape}.cmake")
get_filename_component(target_name "${vorna_test_executable}" NAME)

if(NOT EXISTS "${vorna_test_executable}")
    # Not built: an entry that fails and says so, rather than a silently missing group.
    add_test("${target_name}_NOT_BUILT" "${target_name}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${entries}" OR NOT "${entries}" IS_NEWER_THAN "${vorna_test_executable}"
   OR NOT "${entries}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    execute_process(COMMAND "${vorna_test_executable}" --gtest_list_tests "--gtest_output=json:${list_json}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
    if(NOT result EQUAL 0 OR NOT EXISTS "${list_json}")
        file(REMOVE "${list_json}")
        message(FATAL_ERROR "Listing the tests of ${vorna_test_executable} failed (${result}):\n${output}")
    endif()
    file(READ "${list_json}" listing)
    file(RENAME "${list_json}" "${vorna_test_list_base}_tests.json")

    # group name -> GoogleTest filter patterns, in order of first appearance;
    # folder_<group> is the source folder its tests are in (the entry's label).
    set(groups "")
    set(folders "")
    string(JSON suite_count LENGTH "${listing}" testsuites)
    if(suite_count GREATER 0)
        math(EXPR last_suite "${suite_count} - 1")
        foreach(i RANGE ${last_suite})
            string(JSON suite GET "${listing}" testsuites ${i})
            string(JSON suite_name GET "${suite}" name)
            string(JSON test_count LENGTH "${suite}" testsuite)
            if(test_count EQUAL 0)
                continue()
            endif()
            if(vorna_test_group_by STREQUAL "test")
                math(EXPR last_test "${test_count} - 1")
                foreach(j RANGE ${last_test})
                    string(JSON test_name GET "${suite}" testsuite ${j} name)
                    string(JSON test_file GET "${suite}" testsuite ${j} file)
                    get_filename_component(test_file "${test_file}" ABSOLUTE BASE_DIR "${vorna_test_binary_dir}")
                    get_filename_component(test_folder "${test_file}" DIRECTORY)
                    set(group "${suite_name}.${test_name}")
                    list(APPEND groups "${group}")
                    set(patterns_${group} "${suite_name}.${test_name}")
                    file(RELATIVE_PATH folder_${group} "${vorna_test_source_dir}" "${test_folder}")
                endforeach()
            else()
                # A suite runs whole in the group of its first test's folder.
                string(JSON file GET "${suite}" testsuite 0 file)
                # Relative when the compiler cache rewrote it: then from the build folder.
                get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${vorna_test_binary_dir}")
                get_filename_component(folder "${file}" DIRECTORY)
                file(RELATIVE_PATH group "${vorna_test_source_dir}" "${folder}")
                # An end-to-end case (a real program under Xvfb), or a case of a source named
                # apart, is an entry of its own, beside the folder's other tests rather than
                # after them: together a folder's cases can outlast the entry time limit on a
                # busy two-core machine.
                set(apart "")
                if(file IN_LIST vorna_test_cases_apart)
                    set(apart /)
                elseif(file MATCHES "_e2e_test\\.cpp$")
                    set(apart /e2e/)
                endif()
                if(apart)
                    math(EXPR last_test "${test_count} - 1")
                    foreach(j RANGE ${last_test})
                        string(JSON test_name GET "${suite}" testsuite ${j} name)
                        string(JSON test_file GET "${suite}" testsuite ${j} file)
                        get_filename_component(test_file "${test_file}" ABSOLUTE BASE_DIR "${vorna_test_binary_dir}")
                        get_filename_component(test_folder "${test_file}" DIRECTORY)
                        file(RELATIVE_PATH test_group "${vorna_test_source_dir}" "${test_folder}")
                        set(folder_${test_group}${apart}${suite_name}.${test_name} "${test_group}")
                        if(apart STREQUAL "/")
                            file(RELATIVE_PATH lock_${test_group}${apart}${suite_name}.${test_name}
                                 "${vorna_test_source_dir}" "${file}")
                        endif()
                        set(test_group "${test_group}${apart}${suite_name}.${test_name}")
                        list(APPEND groups "${test_group}")
                        set(patterns_${test_group} "${suite_name}.${test_name}")
                    endforeach()
                    continue()
                endif()
                # Whole suites fill a folder's current part until the next would take it
                # past the part size; a suite larger than that is a part of its own.
                if(NOT DEFINED parts_${group})
                    set(parts_${group} 1)
                    set(count_${group} 0)
                    list(APPEND folders "${group}")
                elseif(count_${group} GREATER 0)
                    math(EXPR after "${count_${group}} + ${test_count}")
                    if(after GREATER vorna_test_part_size)
                        math(EXPR parts_${group} "${parts_${group}} + 1")
                        set(count_${group} 0)
                    endif()
                endif()
                math(EXPR count_${group} "${count_${group}} + ${test_count}")
                set(part "${group}/${parts_${group}}")
                if(NOT DEFINED patterns_${part})
                    list(APPEND groups "${part}")
                    set(folder_${part} "${group}")
                endif()
                list(APPEND patterns_${part} "${suite_name}.*")
            endif()
        endforeach()
    endif()
    # A folder whose tests fit one part keeps the folder's name.
    foreach(folder IN LISTS folders)
        if(parts_${folder} EQUAL 1)
            list(TRANSFORM groups REPLACE "^${folder}/1$" "${folder}")
            set(patterns_${folder} ${patterns_${folder}/1})
            set(folder_${folder} "${folder}")
        endif()
    endforeach()

    set(content "# Written by vorna_list_test_groups.cmake from ${list_json}\n")
    foreach(group IN LISTS groups)
        list(JOIN patterns_${group} ":" filter)
        string(APPEND content "add_test([==[${group}]==] [==[${vorna_test_executable}]==] "
                              "[==[--gtest_filter=${filter}]==])\n"
                              "set_tests_properties([==[${group}]==] PROPERTIES LABELS [==[${folder_${group}}]==])\n"
                              "list(APPEND vorna_test_entries [==[${group}]==])\n")
    endforeach()
    foreach(group IN LISTS groups)
        if(DEFINED lock_${group})
            string(APPEND content "set_tests_properties([==[${group}]==] PROPERTIES RESOURCE_LOCK [==[${lock_${group}}]==] COST 100)\n")
        endif()
    endforeach()
    file(WRITE "${entries}.${run_id}" "${content}")
    file(RENAME "${entries}.${run_id}" "${entries}")
endif()

set(vorna_test_entries "")
include("${entries}")
if(vorna_test_entries AND vorna_test_properties)
    set_tests_properties(${vorna_test_entries} PROPERTIES ${vorna_test_properties})
endif()

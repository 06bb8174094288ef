# What keeps the test build cheap as the code grows (scripts/ci-time measures it):
#
# - Unity builds: each library and test executable compiles the sources of one
#   folder together, in batches of at most VORNA_UNITY_BATCH_SIZE files, so the
#   headers they share are parsed once a batch. Batches never cross a folder: a
#   file added in one topic cannot change what another topic's files compile
#   with. The exception is a target of a few sources from many folders (the
#   half of a layer that holds coroutines, the GCC smoke build's tests), whose
#   sources batch in name order across its folders. A source
#   that cannot share a batch (a file-local name that another file of its
#   batch, or a header, uses too; a macro it defines) is listed in
#   its layer's CMakeLists.txt:
#       vorna_build_alone(folder/thing.cpp folder/thing_test.cpp)
#   Sources that cannot join their folder's batches for one shared reason (the
#   same test harness) share a batch of their own instead:
#       vorna_build_together(batch_name folder/a_test.cpp folder/b_test.cpp)
# - Precompiled headers (VORNA_PRECOMPILE_HEADERS, on in the test preset): one
#   for the libraries (the standard library and libfmt) and one for the test
#   executables (the same plus GoogleTest). Clang loads only what a source uses
#   from its header; over core's file-system library and its tests the build
#   with them needed about a quarter less CPU. GCC maps the whole 100 MB header
#   into every batch, which cost more than it saved, so a GCC build leaves
#   them off.
# - A faster linker (mold, else lld) where one is installed.
# - Test sources (and test_support) compile with VORNA_TEST_FLAGS: unoptimised
#   and without UBSan's checks (AddressSanitizer stays on, since the code under
#   test and its callers must agree on it). Assertions and fixtures gain little
#   from either, and a test source's templates (GoogleTest, variants of
#   commands) made it cost as much to compile as the code it tests; the code
#   under test keeps the configuration's level and every sanitizer.
#
# vorna_speed_up(target CODE|TESTS [PRECOMPILE header...] [PRECOMPILE_FROM other]
# [ACROSS_FOLDERS]) applies the first two to a target; PRECOMPILE adds headers of
# this project (named from the source root) that nearly all of the target's
# batches include, in a precompiled header of the target's own (never one that
# reaches core/text/text_ids.h through its includes, however deep: that header
# keeps its time when a text is added, so a header built over it would be
# refused as out of date; scripts/check-layers refuses such a list, and a
# header that only passes actions around names core/actions/action_id.h rather
# than the action table); PRECOMPILE_FROM
# uses another target's (built with the same flags). ACROSS_FOLDERS batches the
# target's sources in name order whatever their folder, for a target that holds
# only a few sources of each of many folders (the half of a layer that holds
# coroutines, the GCC smoke build's tests).

set(VORNA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources compiled together in one unity batch; 0 builds each alone")
option(VORNA_PRECOMPILE_HEADERS "Precompile the standard library, libfmt and GoogleTest headers (pays with clang)" OFF)
set(VORNA_TEST_FLAGS "-O0" CACHE STRING "Optimisation of test sources; the code under test keeps the configuration's")
if(VORNA_SANITIZE)
    list(APPEND VORNA_TEST_FLAGS -fno-sanitize=undefined)
endif()
set(VORNA_LINKER "auto" CACHE STRING "Linker the compiler is told to use: auto (mold, else lld), mold, lld, bfd, gold")

if(VORNA_LINKER STREQUAL "auto")
    find_program(VORNA_MOLD mold)
    find_program(VORNA_LLD ld.lld)
    if(VORNA_MOLD)
        set(vorna_linker mold)
    elseif(VORNA_LLD)
        set(vorna_linker lld)
    else()
        set(vorna_linker "")
    endif()
else()
    set(vorna_linker ${VORNA_LINKER})
endif()
if(vorna_linker)
    add_link_options(-fuse-ld=${vorna_linker})
endif()

# The release link lays out first the functions a start runs (the list
# scripts/startup-order writes) and leaves out unused sections, so a start maps
# few of the executable's pages. Given here rather than as the preset's linker
# flags: those reach the compiler checks too, which run before lld is chosen.
set(VORNA_STARTUP_ORDER "" CACHE FILEPATH "Functions the link lays out first (needs lld); empty: none")
if(VORNA_STARTUP_ORDER)
    if(NOT vorna_linker STREQUAL "lld")
        message(FATAL_ERROR "VORNA_STARTUP_ORDER needs VORNA_LINKER lld (it is '${vorna_linker}')")
    endif()
    add_link_options(-Wl,--gc-sections -Wl,--symbol-ordering-file=${VORNA_STARTUP_ORDER}
                     -Wl,--no-warn-symbol-ordering)
endif()

# The headers most sources include; precompiling more than the common set makes
# every file pay for loading what it does not use.
set(VORNA_PCH_CODE_HEADERS
    <algorithm> <array> <cerrno> <chrono> <cstdint> <cstring> <expected> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <span> <string> <string_view> <system_error> <unordered_map>
    <utility> <variant> <vector> <fmt/format.h>)
set(VORNA_PCH_TEST_HEADERS ${VORNA_PCH_CODE_HEADERS} <gtest/gtest.h>)

# The targets the precompiled headers are built in: an empty source with the
# flags of the targets that reuse them (a header built with other flags is
# silently ignored, so the flags must stay the same).
function(vorna_make_pch_target name)
    set(anchor ${PROJECT_BINARY_DIR}/generated/${name}.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Anchor of the ${name} precompiled header.\n")
    add_library(${name} OBJECT ${anchor})
    target_precompile_headers(${name} PRIVATE ${ARGN})
    target_link_libraries(${name} PRIVATE fmt::fmt)
    target_compile_options(${name} PRIVATE -pthread)
    vorna_apply_flags(${name})
endfunction()

if(VORNA_PRECOMPILE_HEADERS)
    find_package(fmt REQUIRED)
    vorna_make_pch_target(vorna_pch_code ${VORNA_PCH_CODE_HEADERS})
    if(VORNA_TESTS)
        vorna_make_pch_target(vorna_pch_tests ${VORNA_PCH_TEST_HEADERS})
        target_link_libraries(vorna_pch_tests PRIVATE GTest::gtest)
        target_compile_options(vorna_pch_tests PRIVATE ${VORNA_TEST_FLAGS})
    endif()
endif()

# Batches by folder: the n-th source of a folder (in name order) joins that
# folder's batch n / VORNA_UNITY_BATCH_SIZE.
function(vorna_unity_batches target across_folders)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # Inside a batch every source is an included file, so the compiler takes a
    # file-local type reaching a header's template (a coroutine frame holding a
    # test's lambda) for a header's own and warns; that warning means nothing here.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(sources ${target} SOURCES)
    list(SORT sources)
    foreach(source IN LISTS sources)
        get_filename_component(source ${source} ABSOLUTE)
        get_filename_component(folder ${source} DIRECTORY)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
        if(across_folders)
            # ui/explorer and ui/script alike count in ui_awaiting (ui_tests_all for tests).
            string(REGEX REPLACE "/.*" "" folder "${folder}")
            if(target MATCHES "_tests$")
                set(folder "${folder}_tests_all")
            else()
                set(folder "${folder}_awaiting")
            endif()
        endif()
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR batch "${count_${key}} / ${VORNA_UNITY_BATCH_SIZE}")
        math(EXPR count_${key} "${count_${key}} + 1")
        set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
endfunction()

function(vorna_speed_up target kind)
    cmake_parse_arguments(ARG "ACROSS_FOLDERS" "PRECOMPILE_FROM" "PRECOMPILE" ${ARGN})
    if(kind STREQUAL "TESTS")
        target_compile_options(${target} PRIVATE ${VORNA_TEST_FLAGS})
    endif()
    if(VORNA_UNITY_BATCH_SIZE GREATER 0)
        vorna_unity_batches(${target} "${ARG_ACROSS_FOLDERS}")
    endif()
    if(VORNA_PRECOMPILE_HEADERS)
        # The header holds libfmt as its definitions shaped it; a target that
        # does not use libfmt itself still needs them for the header to apply.
        # Likewise -pthread (_REENTRANT), which some system libraries' flags add.
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${target} PRIVATE -pthread)
        if(ARG_PRECOMPILE_FROM)
            target_precompile_headers(${target} REUSE_FROM ${ARG_PRECOMPILE_FROM})
        elseif(ARG_PRECOMPILE)
            # Headers of this project that nearly every batch of the target
            # parses: precompiled with the common set into a header of the
            # target's own, built with its flags.
            if(kind STREQUAL "TESTS")
                set(common ${VORNA_PCH_TEST_HEADERS})
            else()
                set(common ${VORNA_PCH_CODE_HEADERS})
            endif()
            list(TRANSFORM ARG_PRECOMPILE PREPEND "${PROJECT_SOURCE_DIR}/")
            target_precompile_headers(${target} PRIVATE ${common} ${ARG_PRECOMPILE})
        elseif(kind STREQUAL "TESTS")
            target_precompile_headers(${target} REUSE_FROM vorna_pch_tests)
        else()
            target_precompile_headers(${target} REUSE_FROM vorna_pch_code)
        endif()
    endif()
endfunction()

# vorna_build_alone(source...): sources, relative to the calling folder, that
# compile on their own rather than in a unity batch.
function(vorna_build_alone)
    foreach(source IN LISTS ARGN)
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            message(WARNING "vorna_build_alone: ${CMAKE_CURRENT_SOURCE_DIR}/${source} is gone; drop it from the list")
        endif()
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# vorna_build_together(NAME source...): sources, relative to the calling folder,
# that cannot join their folder's batches but can share one of their own
# (at most VORNA_UNITY_BATCH_SIZE of them). A batch of one pays for its headers
# and for loading the precompiled header alone.
function(vorna_build_together name)
    list(LENGTH ARGN count)
    if(VORNA_UNITY_BATCH_SIZE GREATER 0 AND count GREATER VORNA_UNITY_BATCH_SIZE)
        message(WARNING "vorna_build_together(${name}): ${count} sources, more than a batch of ${VORNA_UNITY_BATCH_SIZE}")
    endif()
    foreach(source IN LISTS ARGN)
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            message(WARNING "vorna_build_together: ${CMAKE_CURRENT_SOURCE_DIR}/${source} is gone; drop it from the list")
        endif()
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} PROPERTIES UNITY_GROUP "${name}")
    endforeach()
endfunction()

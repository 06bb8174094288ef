# vorna_layer(NAME [FOLDERS folder...] [EXCLUDE folder...] [DEPS lib...] [TEST_DEPS lib...]
#             [PRECOMPILE header...] [TEST_PRECOMPILE header...] [AWAITING_APART])
#
# Makes the library target NAME from every .cpp below the calling folder
# except tests (*_test.cpp), and, when there are tests, the test executable
# NAME_tests registered with CTest. Crash tests (*_crash_test.cpp) kill and
# recover many times over and take the longest, so they build into their own
# executable NAME_crash_tests whose tests CTest starts first, beside the rest. A subfolder may add build steps of its own
# (generated sources, system libraries) in a file named build.cmake; those are
# included after the target exists, so topics never edit this file or their
# layer's CMakeLists to join the build. TEST_DEPS are linked into the test
# executables only (fixtures, a real implementation of an interface the layer
# declares). With FOLDERS, only those subfolders of the calling folder make
# the library, so a layer can be cut into several libraries, each with its own
# tests (core is). EXCLUDE leaves subfolders out altogether (sources, tests and
# build.cmake), for a folder that builds its own targets with its own CMakeLists.
# AWAITING_APART puts the sources that hold coroutines (those the GCC smoke build
# finds: cmake/VornaAwaitSmoke.cmake) in NAME and the others in NAME_plain, a
# library NAME links; build steps get NAME_plain. The smoke build then compiles
# only NAME with GCC and links the test build's NAME_plain, as it does a layer
# that awaits nothing.

# Designated initialisers that leave members at their defaults are the norm here.
set(VORNA_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers -Werror=unused-result)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # GCC 12's std::stable_sort calls std::get_temporary_buffer, which clang marks deprecated
    # at every instantiation in our sources.
    list(APPEND VORNA_WARNINGS -Wno-deprecated-declarations)
endif()

function(vorna_apply_flags target)
    target_compile_options(${target} PRIVATE ${VORNA_WARNINGS})
    if(VORNA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(VORNA_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

function(vorna_layer name)
    cmake_parse_arguments(ARG "AWAITING_APART" "" "FOLDERS;EXCLUDE;DEPS;TEST_DEPS;PRECOMPILE;TEST_PRECOMPILE" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    set(roots ${dir})
    if(ARG_FOLDERS)
        list(TRANSFORM ARG_FOLDERS PREPEND ${dir}/ OUTPUT_VARIABLE roots)
        foreach(root IN LISTS roots)
            if(NOT IS_DIRECTORY ${root})
                message(FATAL_ERROR "vorna_layer(${name}): there is no folder ${root}")
            endif()
        endforeach()
    endif()
    list(TRANSFORM roots APPEND /*.cpp OUTPUT_VARIABLE source_patterns)
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${source_patterns})
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER all_sources EXCLUDE REGEX "^${dir}/${excluded}/")
    endforeach()
    set(sources "")
    set(tests "")
    set(crash_tests "")
    foreach(src IN LISTS all_sources)
        if(src MATCHES "_crash_test\\.cpp$")
            list(APPEND crash_tests ${src})
        elseif(src MATCHES "_test\\.cpp$")
            list(APPEND tests ${src})
        elseif(NOT src MATCHES "/main\\.cpp$")
            list(APPEND sources ${src})
        endif()
    endforeach()

    set(plain_sources "")
    if(sources AND ARG_AWAITING_APART)
        vorna_await_smoke_awaiting_stems(sources awaiting_stems)
        set(awaiting_sources "")
        foreach(src IN LISTS sources)
            string(REGEX REPLACE "\\.cpp$" "" stem ${src})
            if(stem IN_LIST awaiting_stems)
                list(APPEND awaiting_sources ${src})
            else()
                list(APPEND plain_sources ${src})
            endif()
        endforeach()
        if(NOT awaiting_sources)
            set(plain_sources "")
        endif()
    endif()
    if(plain_sources)
        add_library(${name} STATIC ${awaiting_sources})
        add_library(${name}_plain STATIC ${plain_sources})
        foreach(part IN ITEMS ${name} ${name}_plain)
            target_include_directories(${part} PUBLIC ${PROJECT_SOURCE_DIR} ${VORNA_GENERATED_INCLUDE})
            target_link_libraries(${part} PUBLIC ${ARG_DEPS})
            vorna_apply_flags(${part})
        endforeach()
        # Either half calls the other: a cycle of static libraries, which CMake links
        # twice over for a linker that reads an archive once.
        target_link_libraries(${name} PUBLIC ${name}_plain)
        target_link_libraries(${name}_plain INTERFACE ${name})
        # The awaiting sources are a few in each folder: batched by folder, ui's made ten
        # more batches, most of one or two sources, each paying for the headers alone. They
        # batch across the layer's folders instead; the rest keep their folders' batches.
        # The plain half uses the awaiting half's precompiled header, so both halves need
        # the same flags: a CMakeLists that gives one a definition gives it the other too.
        vorna_speed_up(${name} CODE PRECOMPILE ${ARG_PRECOMPILE} ACROSS_FOLDERS)
        vorna_speed_up(${name}_plain CODE PRECOMPILE_FROM ${name})
    elseif(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${VORNA_GENERATED_INCLUDE})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        vorna_apply_flags(${name})
        vorna_speed_up(${name} CODE PRECOMPILE ${ARG_PRECOMPILE})
    else()
        # A layer with no code yet still exists, so the dependency graph is real.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${VORNA_GENERATED_INCLUDE})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    if(VORNA_SANITIZE)
        if(sources)
            target_link_options(${name} PUBLIC -fsanitize=address,undefined)
        else()
            target_link_options(${name} INTERFACE -fsanitize=address,undefined)
        endif()
    endif()

    list(TRANSFORM roots APPEND /build.cmake OUTPUT_VARIABLE step_patterns)
    file(GLOB_RECURSE build_steps CONFIGURE_DEPENDS ${step_patterns})
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER build_steps EXCLUDE REGEX "^${dir}/${excluded}/")
    endforeach()
    list(SORT build_steps)
    foreach(step IN LISTS build_steps)
        # A layer cut in two gives its build steps the half NAME links, so what they
        # link reaches both halves.
        if(plain_sources)
            set(VORNA_LAYER_TARGET ${name}_plain)
        else()
            set(VORNA_LAYER_TARGET ${name})
        endif()
        include(${step})
    endforeach()

    if(VORNA_AWAIT_SMOKE)
        # A layer whose headers await (kelv's executor) is compiled here, as one whose sources do.
        list(TRANSFORM roots APPEND /*.h OUTPUT_VARIABLE header_patterns)
        file(GLOB_RECURSE headers ${header_patterns})
        set(code ${sources} ${headers})
        vorna_await_smoke_awaits(code awaiting)
        if(VORNA_AWAIT_SMOKE_REUSE AND sources AND NOT awaiting)
            vorna_await_smoke_reuse(${name})
            set(tests "")
            set(crash_tests "")
        else()
            if(TARGET ${name}_plain AND VORNA_AWAIT_SMOKE_REUSE)
                vorna_await_smoke_reuse(${name}_plain)
            elseif(TARGET ${name}_plain)
                set(none "")
                vorna_await_smoke_select(${name}_plain plain_sources none none)
            endif()
            vorna_await_smoke_select(${name} sources tests crash_tests)
        endif()
    endif()

    if(VORNA_TESTS AND tests)
        vorna_test_executable(${name}_tests ${name} 0 ${tests} PRECOMPILE ${ARG_TEST_PRECOMPILE})
        target_link_libraries(${name}_tests PRIVATE ${ARG_TEST_DEPS})
    endif()
    if(VORNA_TESTS AND crash_tests)
        vorna_test_executable(${name}_crash_tests ${name} 1000 ${crash_tests})
        target_link_libraries(${name}_crash_tests PRIVATE ${ARG_TEST_DEPS})
    endif()
endfunction()

# vorna_test_executable(TARGET LIBRARY COST sources... [PRECOMPILE header...]): a GoogleTest
# executable over LIBRARY, registered with CTest an entry per folder of its
# tests (vorna_test_groups). A COST above 0 registers an entry per test instead
# and makes CTest start them before any cheaper one, even on a fresh clone that
# has no timings of its own yet.
function(vorna_test_executable target library cost)
    cmake_parse_arguments(ARG "" "" "PRECOMPILE" ${ARGN})
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE ${library} vorna_test_support GTest::gtest GTest::gmock
                                            GTest::gtest_main)
    vorna_apply_flags(${target})
    if(VORNA_AWAIT_SMOKE)
        # The smoke build keeps a few test sources of each folder: batched by folder, each
        # batch of one or two paid GCC's whole parse of the harness headers.
        vorna_speed_up(${target} TESTS ACROSS_FOLDERS)
    else()
        vorna_speed_up(${target} TESTS PRECOMPILE ${ARG_PRECOMPILE})
    endif()
    set(properties ENVIRONMENT "VORNA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(cost GREATER 0)
        list(APPEND properties COST ${cost})
        vorna_test_groups(${target} EACH_TEST PROPERTIES ${properties})
    else()
        vorna_test_groups(${target} PROPERTIES ${properties})
    endif()
endfunction()

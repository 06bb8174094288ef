# The GCC smoke build (VORNA_AWAIT_SMOKE, on in the gcc-asan-smoke preset) exists for
# what GCC 12, the release compiler, gets wrong in coroutines and clang does not. It
# builds with GCC and AddressSanitizer only the tests of code that awaits tasks: every
# test of kelv's executor (the tasks, spawn and channels themselves), a test that awaits
# in its own source, and the tests of a source that awaits (x_test.cpp and
# x_e2e_test.cpp beside an x.cpp or x.h with a co_await), with what they link. Code that
# awaits nothing (core, content, platform, uikit) is still compiled by GCC, as the tests
# need it, but without the sanitizer's instrumentation or debug information, which it
# would pay for and not use: a double free is seen by the sanitizer's allocator whoever
# calls free. The model libraries are never built: a test that needs the engine worker
# (it names VORNA_ENGINE_WORKER_PATH, or installs the tiny models of
# testing/tiny_models.h or tiny_speech_models.h for the program to run) is left out, and the rest link the
# worker's interface in platform, not the worker.
#
# vorna_await_smoke_select(LIBRARY SOURCES_VAR TESTS_VAR CRASH_TESTS_VAR) narrows a
# layer's test sources to those (crash tests never run here: they recover files, which
# awaits nothing) and sets LIBRARY's flags; SOURCES_VAR holds the layer's production
# sources.

option(VORNA_AWAIT_SMOKE "Build only the tests of folders that await tasks, for the GCC smoke build" OFF)

function(vorna_await_smoke_select library sources_var tests_var crash_var)
    set(awaiting_code OFF)
    foreach(source IN LISTS ${sources_var})
        string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
        foreach(file IN ITEMS ${source} ${header})
            if(EXISTS ${file})
                file(STRINGS ${file} awaits REGEX "co_await" LIMIT_COUNT 1)
                if(awaits)
                    set(awaiting_code ON)
                    string(REGEX REPLACE "\\.(cpp|h)$" "" stem ${file})
                    list(APPEND awaiting_stems ${stem})
                endif()
            endif()
        endforeach()
    endforeach()

    set(kept "")
    foreach(test IN LISTS ${tests_var})
        string(REGEX REPLACE "(_e2e)?_test\\.cpp$" "" stem ${test})
        file(STRINGS ${test} awaits REGEX "co_await" LIMIT_COUNT 1)
        if(NOT stem IN_LIST awaiting_stems AND NOT awaits AND NOT test MATCHES "/kelv/executor/")
            continue()
        endif()
        file(STRINGS ${test} worker REGEX "VORNA_ENGINE_WORKER_PATH|testing/tiny_(speech_)?models\\.h" LIMIT_COUNT 1)
        if(NOT worker)
            list(APPEND kept ${test})
        endif()
    endforeach()
    set(${tests_var} ${kept} PARENT_SCOPE)
    set(${crash_var} "" PARENT_SCOPE)

    if(NOT awaiting_code AND TARGET ${library})
        get_target_property(type ${library} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            target_compile_options(${library} PRIVATE -fno-sanitize=all -g0)
        endif()
    endif()
endfunction()

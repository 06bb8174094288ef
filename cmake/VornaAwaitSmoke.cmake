# The GCC smoke build (VORNA_AWAIT_SMOKE, on in the gcc-asan-smoke preset) exists for
# what GCC 12, the release compiler, gets wrong in coroutines and clang does not. It
# builds with GCC and AddressSanitizer only the tests of code that awaits tasks: every
# test of kelv's executor (the tasks, spawn and channels themselves), a test that awaits
# in its own source, and the tests of a source that holds a coroutine (x_test.cpp and
# x_e2e_test.cpp beside an x.cpp or x.h that holds one), but for those
# VORNA_AWAIT_SMOKE_LEFT_OUT names, with what they link. The model
# libraries are never built: a test that needs the engine worker (it names
# VORNA_ENGINE_WORKER_PATH, or installs the tiny models of testing/tiny_models.h or
# tiny_speech_models.h for the program to run) is left out, and the rest link the
# worker's interface in platform, not the worker.
#
# A source holds a coroutine when it (or the header beside it) awaits, returns or
# yields in one, or hands the foreground executor a closure, which kelv's spawn wraps
# in a coroutine of its own: vorna_await_smoke_awaiting_stems finds those.
#
# A layer none of whose sources and headers holds one (base, core, content, platform,
# uikit, and the test support library) is not compiled here at all, nor are the
# sources of kelv, linux and ui that hold none, which every build compiles as a
# library of their own (kelv_plain, linux_plain, ui_plain: vorna_layer's
# AWAITING_APART; kelv's executor headers hold coroutine templates, which its
# own sources never instantiate): with VORNA_AWAIT_SMOKE_REUSE naming the
# clang test build's folder, its library is that build's archive, and the executables
# are linked by clang's driver (VORNA_AWAIT_SMOKE_LINKER) with clang's sanitizer
# runtime, the one runtime both compilers' AddressSanitizer code calls into (GCC's
# instrumentation is of the same interface version). The two compilers share the
# C++ library, its headers and its ABI, and the generated headers come from the test
# build too, so both halves see the same catalog. What the layer would have
# compiled here is the same code, and no coroutine lives there (scripts/gcc-asan-smoke
# refuses an archive it reuses that holds a coroutine's body), so every coroutine the
# tests run is GCC's. Without VORNA_AWAIT_SMOKE_REUSE such a layer is compiled by GCC,
# but without the sanitizer's instrumentation or debug information.
#
# vorna_await_smoke_select(LIBRARY SOURCES_VAR TESTS_VAR CRASH_TESTS_VAR) narrows a
# layer's test sources to those (crash tests never run here: they recover files, which
# awaits nothing) and sets LIBRARY's flags; SOURCES_VAR holds the layer's production
# sources. vorna_await_smoke_awaits(FILES_VAR OUT_VAR) tells whether any of those files
# (or the header beside a source) awaits. vorna_await_smoke_reuse(LIBRARY) makes LIBRARY, once
# all its build steps have run, the test build's archive of the same name.

option(VORNA_AWAIT_SMOKE "Build only the tests of folders that await tasks, for the GCC smoke build" OFF)
set(VORNA_AWAIT_SMOKE_REUSE "" CACHE PATH
    "The clang test build whose libraries the GCC smoke build links for the layers that await nothing")
set(VORNA_AWAIT_SMOKE_LINKER "clang++-19" CACHE STRING
    "The compiler driver that links the GCC smoke build when it reuses the test build's libraries")

if(VORNA_AWAIT_SMOKE AND VORNA_AWAIT_SMOKE_REUSE)
    # The test build's libraries carry clang's AddressSanitizer and UBSan: clang's driver
    # links them, with its runtime, to the objects GCC compiled (the preset's linker flags
    # name both sanitizers).
    foreach(language IN ITEMS C CXX)
        set(CMAKE_${language}_LINK_EXECUTABLE
            "${VORNA_AWAIT_SMOKE_LINKER} <FLAGS> <CMAKE_${language}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
    endforeach()
    # A layer compiled here finds the generated headers (the catalog's names above all)
    # where the reused libraries were compiled with them, before its own folder's.
    set(VORNA_GENERATED_INCLUDE ${VORNA_AWAIT_SMOKE_REUSE}/generated ${PROJECT_BINARY_DIR}/generated)
    # What is reused, a library and its archive a line, for scripts/gcc-asan-smoke to
    # build in the test build and check before it links them.
    set(VORNA_AWAIT_SMOKE_REUSED_LIST ${PROJECT_BINARY_DIR}/reused-libraries.txt)
    file(WRITE ${VORNA_AWAIT_SMOKE_REUSED_LIST} "")
else()
    set(VORNA_GENERATED_INCLUDE ${PROJECT_BINARY_DIR}/generated)
endif()

# The stems (path without .cpp/.h) of the sources among SOURCES_VAR that hold a
# coroutine, or whose header beside them does, in STEMS_VAR.
function(vorna_await_smoke_awaiting_stems sources_var stems_var)
    set(stems "")
    foreach(source IN LISTS ${sources_var})
        string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
        foreach(file IN ITEMS ${source} ${header})
            if(EXISTS ${file})
                file(STRINGS ${file} awaits REGEX "co_(await|return|yield)|foreground_executor\\(\\)(\\.spawn|$)" LIMIT_COUNT 1)
                if(awaits)
                    string(REGEX REPLACE "\\.(cpp|h)$" "" stem ${file})
                    list(APPEND stems ${stem})
                endif()
            endif()
        endforeach()
    endforeach()
    set(${stems_var} ${stems} PARENT_SCOPE)
endfunction()

function(vorna_await_smoke_awaits sources_var out_var)
    vorna_await_smoke_awaiting_stems(${sources_var} stems)
    if(stems)
        set(${out_var} ON PARENT_SCOPE)
    else()
        set(${out_var} OFF PARENT_SCOPE)
    endif()
endfunction()

function(vorna_await_smoke_reuse library)
    file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set(archive ${VORNA_AWAIT_SMOKE_REUSE}/${folder}/${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX})
    # The target stays (its build steps named system libraries and tools on it), but
    # compiles only an empty source; the archive comes first in what it links, before
    # the libraries it uses.
    set(empty ${PROJECT_BINARY_DIR}/generated/reused/${library}.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// ${library} is linked from ${archive}.\n")
    set_property(TARGET ${library} PROPERTY SOURCES ${empty})
    get_target_property(uses ${library} INTERFACE_LINK_LIBRARIES)
    if(NOT uses)
        set(uses "")
    endif()
    # After it, the names GCC's code calls its instantiations by (scripts/gcc-asan-smoke makes
    # that archive before it builds here).
    set(bridge ${PROJECT_BINARY_DIR}/abi-bridge/lib${library}_bridge.a)
    set_property(TARGET ${library} PROPERTY INTERFACE_LINK_LIBRARIES ${archive} ${bridge} ${uses})
    file(APPEND ${VORNA_AWAIT_SMOKE_REUSED_LIST} "${library} ${archive}\n")
endfunction()

# Test sources the rule above keeps whose tests run no coroutine beyond the tasks every
# window starts with (which every window test here runs): found by running each kept
# source's tests with a breakpoint on every coroutine body GCC compiled.
set(VORNA_AWAIT_SMOKE_LEFT_OUT
    # Two listings at once, in the window's own listing task.
    ui/explorer/background_tasks_test.cpp
    # The row probes find their row at once; the retry that waits never runs.
    ui/script/drag_probes_test.cpp)

function(vorna_await_smoke_select library sources_var tests_var crash_var)
    vorna_await_smoke_awaiting_stems(${sources_var} awaiting_stems)
    set(awaiting_code OFF)
    if(awaiting_stems)
        set(awaiting_code ON)
    endif()

    set(kept "")
    foreach(test IN LISTS ${tests_var})
        string(REGEX REPLACE "(_e2e)?_test\\.cpp$" "" stem ${test})
        file(STRINGS ${test} awaits REGEX "co_await" LIMIT_COUNT 1)
        if(NOT stem IN_LIST awaiting_stems AND NOT awaits AND NOT test MATCHES "/kelv/executor/")
            continue()
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${test})
        if(relative IN_LIST VORNA_AWAIT_SMOKE_LEFT_OUT)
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

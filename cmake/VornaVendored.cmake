# vorna_vendored_library(NAME
#                        SOURCES file...
#                        [PUBLIC_INCLUDES dir...] [PRIVATE_INCLUDES dir...]
#                        [DEFINES name[=value]...] [OPTIONS flag...] [LINK target...])
#
# Third-party sources unpacked into the build tree (never committed) build here:
# once, as a static library of their own, optimised and without the sanitizers,
# the warnings or the unity batches of our own code, whatever the configuration.
# They are large and fuzzed upstream; instrumenting them would multiply the test
# build's time and say nothing about our code. Our layers link NAME; its public
# include folders are marked SYSTEM so its headers never trip our warnings.
#
# Example (in a layer's build.cmake):
#   vorna_vendored_library(vendored_engine
#       SOURCES ${engine_dir}/engine.c ${engine_dir}/engine_cpu.cpp
#       PUBLIC_INCLUDES ${engine_dir}/include
#       DEFINES ENGINE_NO_GPU OPTIONS -march=x86-64-v3)
#   target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC vendored_engine)

set(VORNA_VENDORED_OPTIONS -O2 -g0 -w CACHE STRING "Compile options of vendored third-party sources")

function(vorna_vendored_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDES;PRIVATE_INCLUDES;DEFINES;OPTIONS;LINK" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "vorna_vendored_library(${name}): no SOURCES")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${name} SYSTEM PUBLIC ${ARG_PUBLIC_INCLUDES})
    target_include_directories(${name} PRIVATE ${ARG_PRIVATE_INCLUDES})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    # After the configuration's own flags, so -O2 wins over the test build's -O0
    # and -g0 over its debug information.
    target_compile_options(${name} PRIVATE ${VORNA_VENDORED_OPTIONS} ${ARG_OPTIONS})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# The model libraries, built from the sources scripts/setup unpacks into
# third_party/ (scripts/third-party.txt pins them): the llama side (its ggml
# with the lm_ prefix, the CPU backend, llama and the multimodal library) and
# the whisper side (its ggml with the wsp_ prefix, whisper). Both ggml copies
# keep C++ names without a prefix (the namespace ggml, the dl_* helpers of the
# backend loader); each side renames them at compile time so the two link
# into one program. Only the CPU backend is built, for x86-64-v3. Left out:
# the bindings' own layers (common/, rn-*, jsi/), the multimodal debug tool, the other backends, the ARM
# kernels, the CPU variant scorer (cpu-feats.cpp) and whisper's ggml.cpp (a
# terminate handler that would replace ours).

set(VORNA_THIRD_PARTY_DIR ${PROJECT_SOURCE_DIR}/third_party)
set(lm_dir ${VORNA_THIRD_PARTY_DIR}/llama.rn/cpp)
set(wsp_dir ${VORNA_THIRD_PARTY_DIR}/whisper.rn/cpp)
if(NOT EXISTS ${lm_dir}/llama.h OR NOT EXISTS ${wsp_dir}/whisper.h)
    message(FATAL_ERROR "The model library sources are missing from ${VORNA_THIRD_PARTY_DIR}: run scripts/setup")
endif()
# A new unpack (another pin) reconfigures, so the source lists follow it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VORNA_THIRD_PARTY_DIR}/llama.rn/.checked ${VORNA_THIRD_PARTY_DIR}/whisper.rn/.checked)

set(model_library_options -march=x86-64-v3 -pthread)

# The C++ names both ggml copies define alike, renamed per side.
function(model_library_renames out prefix)
    set(${out} ggml=${prefix}_ggml_cxx
               dl_load_library=${prefix}_dl_load_library dl_get_sym=${prefix}_dl_get_sym
               dl_error=${prefix}_dl_error dl_handle_deleter=${prefix}_dl_handle_deleter
               PARENT_SCOPE)
endfunction()

# One side's ggml with its CPU backend.
function(model_library_ggml name dir prefix macro_prefix)
    file(GLOB cpu_sources ${dir}/ggml-cpu/*.c ${dir}/ggml-cpu/*.cpp ${dir}/ggml-cpu/amx/*.cpp)
    model_library_renames(renames ${prefix})
    vorna_vendored_library(${name}
        SOURCES ${dir}/ggml.c ${dir}/ggml-alloc.c ${dir}/ggml-backend.cpp ${dir}/ggml-backend-dl.cpp
                ${dir}/ggml-backend-meta.cpp ${dir}/ggml-backend-reg.cpp ${dir}/ggml-opt.cpp
                ${dir}/ggml-threading.cpp ${dir}/ggml-quants.c ${dir}/gguf.cpp
                ${cpu_sources} ${dir}/ggml-cpu/arch/x86/quants.c ${dir}/ggml-cpu/arch/x86/repack.cpp
        PUBLIC_INCLUDES ${dir}
        PRIVATE_INCLUDES ${dir}/ggml-cpu
        DEFINES ${macro_prefix}_USE_CPU ${macro_prefix}_USE_CPU_REPACK _GNU_SOURCE ${renames}
        OPTIONS ${model_library_options}
        LINK Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

find_package(Threads REQUIRED)

model_library_ggml(vendored_lm_ggml ${lm_dir} lm LM_GGML)
file(GLOB llama_sources ${lm_dir}/llama*.cpp ${lm_dir}/models/*.cpp)
model_library_renames(lm_renames lm)
vorna_vendored_library(vendored_llama
    SOURCES ${llama_sources} ${lm_dir}/unicode.cpp ${lm_dir}/unicode-data.cpp
    PUBLIC_INCLUDES ${lm_dir}
    DEFINES LM_GGML_USE_CPU _GNU_SOURCE ${lm_renames}
    OPTIONS ${model_library_options}
    LINK vendored_lm_ggml)
file(GLOB mtmd_sources ${lm_dir}/tools/mtmd/*.cpp ${lm_dir}/tools/mtmd/models/*.cpp)
vorna_vendored_library(vendored_mtmd
    SOURCES ${mtmd_sources}
    PUBLIC_INCLUDES ${lm_dir}/tools/mtmd
    DEFINES _GNU_SOURCE ${lm_renames}
    OPTIONS ${model_library_options}
    LINK vendored_llama)

model_library_ggml(vendored_wsp_ggml ${wsp_dir} wsp WSP_GGML)
model_library_renames(wsp_renames wsp)
vorna_vendored_library(vendored_whisper
    SOURCES ${wsp_dir}/whisper.cpp
    PUBLIC_INCLUDES ${wsp_dir}
    DEFINES WSP_GGML_USE_CPU _GNU_SOURCE ${wsp_renames}
    OPTIONS ${model_library_options}
    LINK vendored_wsp_ggml)

# The sources are written for C++17; clang refuses some of them as C++23.
set_target_properties(vendored_lm_ggml vendored_llama vendored_mtmd vendored_wsp_ggml vendored_whisper
                      PROPERTIES CXX_STANDARD 17)

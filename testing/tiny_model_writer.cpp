// Writes the tiny test models to files, for programs that may not include
// the test fixtures but need a model to run (the benchmarks):
//   vorna-tiny-model text|projector|speech|speech-detector|silence-detector PATH
#include <cstdio>
#include <fstream>
#include <string_view>

#include "testing/tiny_models.h"
#include "testing/tiny_speech_models.h"

int main(int argc, char** argv) {
    const std::string_view kind = argc == 3 ? argv[1] : "";
    std::string bytes;
    if (kind == "text")
        bytes = vorna::testing::tiny_bert_gguf();
    else if (kind == "projector")
        bytes = vorna::testing::tiny_llava_projector_gguf();
    else if (kind == "speech")
        bytes = vorna::testing::tiny_speech_model();
    else if (kind == "speech-detector" || kind == "silence-detector")
        bytes = vorna::testing::tiny_voice_activity_model(kind == "speech-detector");
    if (bytes.empty()) {
        std::fprintf(stderr, "usage: vorna-tiny-model text|projector|speech|speech-detector|silence-detector PATH\n");
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vorna-tiny-model: %s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}

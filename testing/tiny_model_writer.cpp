// Writes the tiny test models to files, for programs that may not include
// the test fixtures but need a model to run (the benchmarks):
//   vorna-tiny-model text PATH | projector PATH
#include <cstdio>
#include <fstream>
#include <string_view>

#include "testing/tiny_models.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorna-tiny-model text|projector PATH\n");
        return 2;
    }
    const std::string_view kind = argv[1];
    if (kind != "text" && kind != "projector") {
        std::fprintf(stderr, "vorna-tiny-model: no model called %s\n", argv[1]);
        return 2;
    }
    const std::string bytes =
        kind == "text" ? vorna::testing::tiny_bert_gguf() : vorna::testing::tiny_llava_projector_gguf();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vorna-tiny-model: %s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}

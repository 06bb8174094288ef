// The vorna-explorer executable.
#include <cstdio>
#include <cstring>

#include "core/digest/sha256.h"
#include "ui/shell/start_up.h"

int main(int argc, char** argv) {
    vorna::core::keep_crypto_until_process_end();
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorna-explorer %s\n", VORNA_VERSION);
        return 0;
    }
    return vorna::ui::run_explorer(argc, argv);
}

// The vorna-explorer executable.
#include <cstdio>
#include <cstring>

#include "ui/shell/start_up.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorna-explorer %s\n", VORNA_VERSION);
        return 0;
    }
    return vorna::ui::run_explorer(argc, argv);
}

// The vorna-explorer executable.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vorna-explorer %s\n", VORNA_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "vorna-explorer: cannot open a window yet\n");
    return 1;
}

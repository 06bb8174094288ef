#include "linux/log/log.h"

#include <cstdio>
#include <cstdlib>

namespace kelv::linux_platform {

std::string quote_escaped(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void stop_program(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::_Exit(70);
}

} // namespace kelv::linux_platform

#include "linux/log/log.h"

#include <cstdio>
#include <cstdlib>

namespace kelv::linux_platform {

void stop_program(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::_Exit(70);
}

} // namespace kelv::linux_platform

#include "platform/app_env/instance_log.h"

#include <cstdlib>
#include <string>

#include "platform/app_env/shared_stores.h"

namespace vorna::platform {

void instance_log(std::string_view message) {
    const char* file = std::getenv("VORNA_LOG");
    if (file == nullptr || *file == '\0') return;
    std::string line = "[instance] ";
    line += message;
    (void)append_line(file, line);
}

} // namespace vorna::platform

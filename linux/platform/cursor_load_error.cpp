#include "linux/platform/cursor_load_error.h"

#include <cstdlib>
#include <string>

#include "linux/log/log.h"
#include "base/utf8.h"

namespace kelv::linux_platform {

void log_cursor_load_error(kelv::Error error) {
    std::string message = error.chain();
    if (const char* path = std::getenv("XCURSOR_PATH"); path != nullptr && vorna::base::is_valid_utf8(path)) {
        message += "\ncursor icon loading may be failing if XCURSOR_PATH environment variable is invalid. "
                   "XCURSOR_PATH overrides the default icon search. Its current value is '";
        message += path;
        message += "'";
    }
    log(LogLevel::warn, platform_log_target, message);
}

} // namespace kelv::linux_platform

#include "core/explorer_util/wall_clock.h"

#include <time.h>

namespace vorna::core {

double now_unix_secs() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace vorna::core

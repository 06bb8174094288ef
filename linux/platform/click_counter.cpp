#include "linux/platform/click_counter.h"

#include <cmath>

namespace kelv::linux_platform {

int ClickCounter::press(kelv::MouseButton button, kelv::Point position, std::chrono::steady_clock::time_point now) {
    // A time before the last press (a server clock that wrapped) starts a new count.
    const auto gap = now - last_time;
    const bool continues = last_button == button && gap >= std::chrono::steady_clock::duration::zero() &&
                           gap < max_interval &&
                           std::abs(position.x - last_position.x) <= max_distance &&
                           std::abs(position.y - last_position.y) <= max_distance;
    count = continues ? count + 1 : 1;
    last_time = now;
    last_button = button;
    last_position = position;
    return count;
}

} // namespace kelv::linux_platform

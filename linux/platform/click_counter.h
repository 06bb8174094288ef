// Counting clicks the way both display clients do: consecutive presses of
// one button, close in time and place, count up.
#pragma once

#include <chrono>
#include <optional>

#include "kelv/platform/input_event.h"

namespace kelv::linux_platform {

struct ClickCounter {
    static constexpr std::chrono::milliseconds max_interval{400};
    static constexpr float max_distance = 5.0f;

    std::chrono::steady_clock::time_point last_time{};
    std::optional<kelv::MouseButton> last_button;
    kelv::Point last_position;
    int count = 0;

    // The press's click count: 1, or one more than the last press's. `now` is
    // when the press happened (the event's own time where the display server
    // gives one), so a busy program still sees a quick double click as one.
    int press(kelv::MouseButton button, kelv::Point position, std::chrono::steady_clock::time_point now);
};

} // namespace kelv::linux_platform

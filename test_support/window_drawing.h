// What a window puts on screen, as the X server sees it from outside: every
// drawing into the window (a frame presented whole or in part) raises a
// report of the server's DAMAGE extension, so a window that draws nothing
// raises none. Tests use it to see that an idle window stays quiet without
// asking the program anything.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace vorna::testing {

class WindowDrawing {
public:
    // Starts counting the drawings into `window`, which must exist.
    static std::expected<WindowDrawing, std::string> watch(const std::string& display, std::uint32_t window);

    // Waits for the next drawing, within the patience bound.
    bool next();
    // Waits, within the patience bound, for `stretch` to pass with no drawing.
    bool quiet_for(std::chrono::milliseconds stretch);
    // The drawings over the next `stretch`; a check that something does NOT happen.
    std::size_t count_over(std::chrono::milliseconds stretch);

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const;
    };
    WindowDrawing() = default;
    // The drawings reported until `until`, or until the first when `first_only`.
    std::size_t read_until(std::chrono::steady_clock::time_point until, bool first_only);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::uint8_t report_type_ = 0;
};

} // namespace vorna::testing

// A private Wayland compositor for end-to-end tests: weston with its X11
// backend and the pixman renderer inside a private Xvfb (weston's headless
// backend offers no seat), in a private runtime folder (0700), by default with
// the kiosk shell so a window fills the output at its origin. Stopped by pid.
// Input goes in through the Xvfb (xdotool); weston-screenshooter grabs PNGs.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/xvfb.h"

namespace vorna::testing {

class Weston {
public:
    struct Options {
        int width = 1280;
        int height = 800;
        // The kiosk shell fills the output with the window; the desktop shell
        // places windows and moves and resizes them as a desktop does.
        std::string shell = "kiosk-shell.so";
    };
    // The runtime folder and weston's output file are made inside `folder`.
    static std::expected<std::unique_ptr<Weston>, std::string> start(const std::filesystem::path& folder,
                                                                      const Options& options);

    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this compositor.
    std::vector<std::string> client_environment() const;
    // A PNG of the whole output, written into `folder`.
    std::expected<std::filesystem::path, std::string> screenshot(const std::filesystem::path& folder) const;
    // A left click at output coordinates (the output sits at the Xvfb's origin).
    bool click(int x, int y) const;
    // Moves the pointer to (x, y) from outside weston's window, as `click` does, without clicking.
    bool move_pointer(int x, int y) const;
    // Runs xdotool against the Xvfb: keys typed there reach the client weston focuses.
    bool xdotool(std::vector<std::string> arguments) const;

private:
    Weston(Xvfb xvfb, std::filesystem::path runtime_folder, RunningChild weston, int width)
        : xvfb_(std::move(xvfb)), runtime_folder_(std::move(runtime_folder)), weston_(std::move(weston)),
          width_(width) {}
    Xvfb xvfb_;
    std::filesystem::path runtime_folder_;
    RunningChild weston_;
    int width_;
};

} // namespace vorna::testing

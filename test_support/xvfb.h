// A private X server for tests: Xvfb on a free display (it picks one and
// tells us through -displayfd), stopped by its pid. While one runs, the test
// process ignores SIGPIPE, so that a client drawing to a server that went away
// gets a broken connection rather than ending the test program. Also the few
// things tests do to windows from outside: grab their pixels, save them as
// PNG, and ask them to close as a window manager would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace vorna::testing {

class Xvfb {
public:
    struct Options {
        int width = 1280;
        int height = 800;
        std::vector<std::string> extra_arguments; // for example {"-extension", "MIT-SHM"}
    };
    static std::expected<Xvfb, std::string> start(const Options& options);
    static std::expected<Xvfb, std::string> start() { return start(Options{}); }

    Xvfb(Xvfb&& other) noexcept;
    Xvfb& operator=(Xvfb&& other) noexcept;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();

    // ":N", the value for DISPLAY.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    // Ends the server (SIGTERM, then SIGKILL after two seconds) and reaps it.
    void stop();

private:
    Xvfb() = default;
    pid_t pid_ = -1;
    std::string display_;
};

// A window's pixels as the server holds them, 32 bits a pixel, B G R X in memory.
struct GrabbedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx;
    // 0xRRGGBB of one pixel.
    std::uint32_t rgb(int x, int y) const;
};

std::expected<GrabbedImage, std::string> grab_window(const std::string& display, std::uint32_t window);
std::expected<void, std::string> write_png(const std::filesystem::path& path, const GrabbedImage& image);

// The WM_DELETE_WINDOW message a window manager sends when the user closes a window.
std::expected<void, std::string> send_delete_window(const std::string& display, std::uint32_t window);

// The root window of the server's first screen.
std::expected<std::uint32_t, std::string> root_window(const std::string& display);

// The top-level windows (children of the root) that are mapped, in stacking order.
std::expected<std::vector<std::uint32_t>, std::string> mapped_top_level_windows(const std::string& display);

} // namespace vorna::testing

// A kelv application started through the platform entry, the way the
// program starts, with JYX_HEADLESS in the environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "kelv/app/app.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "linux/log/log.h"
#include "linux/platform/platform.h"

namespace kelv::linux_platform {
namespace {

// Runs in a fresh process: the platform entry reads the environment once, at start.
[[noreturn]] void run_headless_app_and_exit() {
    std::string logged;
    set_log_sink([&](LogLevel level, std::string_view, std::string_view message) {
        logged += std::string(log_level_name(level)) + " " + std::string(message) + "\n";
    });
    auto platform = current_platform(false);
    auto* linux_platform = static_cast<LinuxPlatform*>(platform.get());
    const std::string modes = linux_platform->windowing_modes().text();

    int quit_callbacks = 0;
    platform->on_quit([&] { ++quit_callbacks; });
    std::string summary;
    {
        kelv::App app(std::move(platform));
        app.run([&](kelv::App& app) {
            auto id = app.open_window({.params = {.bounds = {{0, 0}, {320, 200}}}}, [](kelv::Window&, kelv::App&) {
                return [](kelv::Window&, kelv::App&) -> kelv::AnyElement {
                    return kelv::div().id("root").size_full().bg(kelv::rgb(0x204060)).child(kelv::text("Vorna"));
                };
            });
            if (!id) {
                std::fprintf(stderr, "open_window failed: %s\n", id.error().chain().c_str());
                std::_Exit(3);
            }
            // The frame is drawn from a main-thread task, as the program draws after an update.
            // Its pixels are in the painter's native order: blue, green, red, alpha.
            app.foreground_executor().post([&app, id = *id, &summary] {
                app.refresh_windows();
                auto* window = app.window(id);
                const auto& pixels = window->frame_pixels();
                const auto corner = pixels.size() >= 4 ? std::to_string(pixels[0]) + "," + std::to_string(pixels[1]) +
                                                             "," + std::to_string(pixels[2])
                                                       : std::string("none");
                summary = "backend=" + std::string(app.platform().display_backend_name()) +
                          " frames=" + std::to_string(window->frames_drawn()) +
                          " size=" + std::to_string(window->frame_width()) + "x" +
                          std::to_string(window->frame_height()) +
                          " root=" + (window->element_bounds("root") ? "laid out" : "missing") + " corner=" + corner;
                app.quit();
            });
        });
    }
    std::fprintf(stderr, "modes=%s %s quit_callbacks=%d logged=[%s]\n", modes.c_str(), summary.c_str(), quit_callbacks,
                 logged.c_str());
    std::exit(0);
}

TEST(HeadlessAppTest, AppThroughThePlatformEntryOpensAWindowDrawsAFrameAndQuits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Present with the empty value is enough; no display server is named, so
    // a windowed client would have nothing to connect to either way.
    // The tests of an executable share one process: put the variable back as it was.
    const char* saved = std::getenv("JYX_HEADLESS");
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("JYX_HEADLESS", "", 1);
    EXPECT_EXIT(run_headless_app_and_exit(), ::testing::ExitedWithCode(0),
                "^modes=WindowingModes\\(HEADLESS\\) backend=headless frames=1 size=320x200 root=laid out "
                "corner=96,64,32 quit_callbacks=1 logged=\\[\\]");
    original ? ::setenv("JYX_HEADLESS", original->c_str(), 1) : ::unsetenv("JYX_HEADLESS");
}

} // namespace
} // namespace kelv::linux_platform

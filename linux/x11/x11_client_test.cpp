// Start-up of the X11 client: what stops it, and how the scale factor is chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "linux/platform/platform.h"
#include "linux/x11/client.h"
#include "linux/x11/scale.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

class X11StartupTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 640, .height = 480}); }
    void SetUp() override { ::unsetenv(scale_factor_variable); }
    void TearDown() override { ::unsetenv(scale_factor_variable); }

    static std::expected<std::shared_ptr<X11Client>, kelv::Error> connect(std::optional<std::string> display) {
        static LinuxPlatform platform(WindowingModes{WindowingModes::x11});
        return X11Client::connect(platform.common(), platform.loop_handle(), {.display = std::move(display)});
    }
    static void set_resources(const std::string& text) {
        auto merged = vorna::testing::run_child({"xrdb", "-display", display(), "-load", "-"}, {.input = text});
        ASSERT_EQ(merged.exit_code, 0) << merged.err;
    }
};

TEST_F(X11StartupTest, ConnectFailsWithTheDisplaysFault) {
    struct Case {
        std::optional<std::string> display;
        std::string message;
    };
    const Case cases[] = {
        {std::nullopt, "DISPLAY is not set"},
        {"", "DISPLAY is not set"},
        {std::string(":0\0x", 4), "X display name contains a NUL byte"},
        {"\xff:0", "DISPLAY is not valid UTF-8"},
        {":9999", "failed to connect to X server :9999: X11 connection: IOError"},
    };
    for (const auto& c : cases) {
        auto client = connect(c.display);
        ASSERT_FALSE(client) << c.message;
        EXPECT_TRUE(client.error().chain().starts_with(c.message)) << client.error().chain();
    }
}

TEST_F(X11StartupTest, AFreshClientHasNoWindowsAndKnowsTheScreen) {
    vorna::testing::LoggedLines logged;
    auto client = connect(display());
    ASSERT_TRUE(client) << client.error().chain();
    EXPECT_FALSE((*client)->has_open_windows());
    EXPECT_EQ((*client)->active_window(), std::nullopt);
    EXPECT_FALSE((*client)->keyboard_layout_name().empty());
    auto display = (*client)->primary_display();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->bounds(), (kelv::Bounds{{0, 0}, {640, 480}}));
    EXPECT_EQ((*client)->displays().size(), 1u);
    auto second = X11Display::make((*client)->connection(), 1, 1.0f);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().chain(), "No screen found with index 1");
    auto halved = X11Display::make((*client)->connection(), 0, 2.0f);
    ASSERT_TRUE(halved) << halved.error().chain();
    EXPECT_EQ((*halved)->bounds(), (kelv::Bounds{{0, 0}, {320, 240}}));
    EXPECT_EQ((*halved)->x_screen_index(), 0u);
    EXPECT_EQ((*halved)->uuid(), (std::array<std::uint8_t, 16>{}));
    // XA_ATOM is the client's own atom, not the predefined ATOM (4).
    EXPECT_NE((*client)->atoms().XA_ATOM, 4u);
    EXPECT_TRUE(logged.contains("x11: compositor present: false, gtk_frame_extents_supported: false"));
    EXPECT_TRUE(logged.contains("XInput version: 2."));
    // No window manager keeps a stacking list on a bare server.
    EXPECT_EQ((*client)->window_stack(), std::nullopt);
}

TEST_F(X11StartupTest, ScaleFactorComesFromTheVariableThenXftDpiThenRandr) {
    struct Case {
        const char* variable;
        const char* resources;
        float scale;
    };
    const Case cases[] = {
        {"2", "", 2.0f},
        {"RANDR", "Xft.dpi: 144\n", 1.0f}, // the variable wins over the resource
        {"", "Xft.dpi: 144\n", 1.5f},
        {nullptr, "Xft.dpi: 0\n", 1.0f},   // a zero DPI is ignored: RandR decides
        {nullptr, "Xft.dpi: -96\n", 1.0f},
        {nullptr, "", 1.0f},
    };
    for (const auto& c : cases) {
        set_resources(c.resources);
        if (c.variable) {
            ::setenv(scale_factor_variable, c.variable, 1);
        } else {
            ::unsetenv(scale_factor_variable);
        }
        auto client = connect(display());
        ASSERT_TRUE(client) << client.error().chain();
        EXPECT_FLOAT_EQ((*client)->scale_factor(), c.scale) << (c.variable ? c.variable : "(unset)") << " " << c.resources;
    }
    set_resources("");
}

TEST_F(X11StartupTest, ABadScaleVariableStopsStartUp) {
    // Forked, not re-run: a re-run would start a server of its own and leave it behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const char* value : {"0", "-1", "inf"}) {
        EXPECT_EXIT(
            {
                ::setenv(scale_factor_variable, value, 1);
                (void)connect(display());
                std::exit(0);
            },
            ::testing::ExitedWithCode(70),
            std::string("`KELV_X11_SCALE_FACTOR` must be a positive normal number or `randr`. Got `") + value + "`");
    }
}

} // namespace
} // namespace kelv::linux_platform

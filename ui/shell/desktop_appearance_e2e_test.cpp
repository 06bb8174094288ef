// The real program following the desktop's colour scheme: a fake desktop
// portal on a private session bus says what the desktop prefers, and what the
// window shows is read back from the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/fake_portal.h"
#include "testing/test_pictures.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

constexpr const char* appearance_namespace = "org.freedesktop.appearance";

class DesktopAppearanceOnX11 : public ExplorerOnX11 {
protected:
    void choose_theme(const std::string& theme) {
        std::filesystem::create_directories(temp / "data");
        const auto staged = temp / "data" / "settings.json.new";
        std::ofstream(staged) << "{\"theme\": \"" << theme << "\"}\n";
        std::filesystem::rename(staged, temp / "data" / "settings.json");
    }
    // Waits until the window shows the dark or the light palette: its middle
    // is the palette's background, and (for dark) light text is drawn on it,
    // so an unpainted black window does not pass for dark.
    bool shows(std::uint32_t window, bool dark, const std::string& screenshot = {}) {
        std::optional<vorna::testing::GrabbedImage> image;
        const bool seen = eventually([&] {
            auto grabbed = vorna::testing::grab_window(server->display(), window);
            if (!grabbed) return false;
            image = std::move(*grabbed);
            const std::uint32_t middle = image->rgb(image->width / 2, image->height / 2);
            return dark ? brightest(middle) < 0x40 && has_light_text(*image) : darkest(middle) > 0xE0;
        });
        if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr && image && !screenshot.empty()) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / screenshot, *image);
        }
        return seen;
    }
    static std::uint32_t brightest(std::uint32_t rgb) {
        return std::max({rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF});
    }
    static std::uint32_t darkest(std::uint32_t rgb) { return std::min({rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF}); }
    static bool has_light_text(const vorna::testing::GrabbedImage& image) {
        for (int y = 0; y < image.height; y += 2) {
            for (int x = 0; x < image.width; x += 2) {
                if (darkest(image.rgb(x, y)) > 0xB0) return true;
            }
        }
        return false;
    }

    vorna::testing::PrivateBuses buses;
};

TEST_F(DesktopAppearanceOnX11, TheSystemThemeOpensDarkOnADarkDesktopAndLaterSwitchesReachTheWindow) {
    ASSERT_TRUE(buses.ok());
    vorna::testing::FakeSettingsPortal portal({{{appearance_namespace, "color-scheme"}, sdbus::Variant(std::uint32_t{1})}});
    choose_theme("system");
    RunningChild program = launch({start.string()}, {"DBUS_SESSION_BUS_ADDRESS=" + buses.session().address()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    EXPECT_TRUE(shows(*window, true, "portal-dark.png")) << "the desktop prefers dark";

    // The desktop turns light: a window that follows it recolours.
    portal.change(appearance_namespace, "color-scheme", std::uint32_t{0});
    EXPECT_TRUE(shows(*window, false, "portal-light-followed.png")) << "the desktop's switch to light never arrived";

    // Light, then dark by choice; then following the desktop again shows the light it switched to.
    choose_theme("light");
    EXPECT_TRUE(shows(*window, false));
    choose_theme("dark");
    EXPECT_TRUE(shows(*window, true));
    choose_theme("system");
    EXPECT_TRUE(shows(*window, false, "portal-light.png")) << "the desktop's switch to light never arrived";

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui

#include <gtest/gtest.h>

#include "kelv/element/text_input.h"
#include "kelv/paint/theme.h"
#include "kelv/testing/test_app.h"
#include "uikit/palette.h"
#include "uikit/theme.h"

namespace vorna::uikit {
namespace {

uint32_t hex_of(Rgba c) {
    auto byte = [](float v) { return uint32_t(std::lround(v * 255.f)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

TEST(Palette, BothModesHoldTheTableValues) {
    struct Row {
        Rgba Palette::*field;
        uint32_t light;
        float light_alpha;
        uint32_t dark;
        float dark_alpha;
    };
    const Row rows[] = {
        {&Palette::chrome, 0xE9EAED, 1, 0x141517, 1},
        {&Palette::background, 0xFFFFFF, 1, 0x1B1C1E, 1},
        {&Palette::surface_translucent, 0xFAFAFB, 0.7f, 0x222326, 0.7f},
        {&Palette::surface, 0xFAFAFB, 1, 0x222326, 1},
        {&Palette::sidebar, 0xF4F5F7, 1, 0x1E1F22, 1},
        {&Palette::field, 0xFFFFFF, 1, 0x2A2B2F, 1},
        {&Palette::control, 0xFFFFFF, 1, 0xFFFFFF, 0.045f},
        {&Palette::pressed, 0x000000, 0.085f, 0xFFFFFF, 0.1f},
        {&Palette::shade, 0x000000, 0.07f, 0xFFFFFF, 0.09f},
        {&Palette::primary, 0x0B7D70, 1, 0x13917F, 1},
        {&Palette::primary_hover, 0x096C61, 1, 0x17A28E, 1},
        {&Palette::on_primary, 0xFFFFFF, 1, 0xFFFFFF, 1},
        {&Palette::orange, 0xC77700, 1, 0xF0A23B, 1},
        {&Palette::green, 0x1E8E3E, 1, 0x4CC774, 1},
        {&Palette::danger, 0xD23B32, 1, 0xFF6B61, 1},
        {&Palette::folder, 0x4C8EEA, 1, 0x5B9BF0, 1},
        {&Palette::folder_back, 0x3B78D8, 1, 0x477FD6, 1},
        {&Palette::elevated, 0xFFFFFF, 1, 0x2B2C30, 1},
        {&Palette::muted, 0xF1F2F4, 1, 0x26272B, 1},
        {&Palette::separator, 0x000000, 0.08f, 0xFFFFFF, 0.075f},
        {&Palette::border, 0x000000, 0.11f, 0xFFFFFF, 0.1f},
        {&Palette::tab_strip, 0x000000, 0.0595f, 0xFFFFFF, 0.07f},
        {&Palette::hover, 0x000000, 0.045f, 0xFFFFFF, 0.06f},
        {&Palette::text, 0x1C1E21, 1, 0xEDEEF0, 1},
        {&Palette::text_secondary, 0x5F646C, 1, 0xA1A5AD, 1},
        {&Palette::text_faint, 0x8E939B, 1, 0x6E727A, 1},
        {&Palette::accent, 0x0B7D70, 1, 0x3FCDB6, 1},
        {&Palette::accent_soft, 0x0B7D70, 0.11f, 0x3FCDB6, 0.16f},
        {&Palette::accent_border, 0x0B7D70, 0.38f, 0x3FCDB6, 0.42f},
        {&Palette::accent_faint, 0x0B7D70, 0.13f, 0x3FCDB6, 0.13f},
        {&Palette::neutral_soft, 0x5F646C, 0.16f, 0xA1A5AD, 0.16f},
        {&Palette::shade_fixed, 0x000000, 0.1f, 0x000000, 0.1f},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == 32);
    auto light = Palette::for_mode(false), dark = Palette::for_mode(true);
    EXPECT_EQ(light.dark, 0);
    EXPECT_EQ(dark.dark, 1);
    for (const auto& r : rows) {
        size_t index = size_t(&r - rows);
        EXPECT_EQ(hex_of(light.*r.field), r.light) << "light colour " << index;
        EXPECT_FLOAT_EQ((light.*r.field).a, r.light_alpha) << "light colour " << index;
        EXPECT_EQ(hex_of(dark.*r.field), r.dark) << "dark colour " << index;
        EXPECT_FLOAT_EQ((dark.*r.field).a, r.dark_alpha) << "dark colour " << index;
    }
    // Colours are straight: the record keeps the full channel value at a low alpha.
    EXPECT_FLOAT_EQ(dark.control.r, 1.f);
}

TEST(Palette, ConvertsToTheFrameworkColorWithAlphaKept) {
    auto c = hsla(Palette::for_mode(true).accent_soft);
    EXPECT_FLOAT_EQ(c.a, 0.16f);
    auto back = c.to_rgba();
    EXPECT_NEAR(back.r, 0x3F / 255.f, 1e-5);
    EXPECT_NEAR(back.g, 0xCD / 255.f, 1e-5);
    EXPECT_NEAR(back.b, 0xB6 / 255.f, 1e-5);
    // A grey has no hue or saturation.
    auto grey = hsla(rgb_hex(0x808080));
    EXPECT_EQ(grey.h, 0.f);
    EXPECT_EQ(grey.s, 0.f);
}

// The 24 roles the palette overrides, as (role, palette colour or constant) pairs.
std::vector<std::pair<kelv::Hsla, kelv::Hsla>> overridden_roles(const kelv::Theme& t, const Palette& p) {
    return {
        {t.background, hsla(p.background)},   {t.border, hsla(p.border)},
        {t.input_border, hsla(p.border)},     {t.foreground, hsla(p.text)},
        {t.accent_foreground, hsla(p.text)},  {t.popover, hsla(p.elevated)},
        {t.popover_foreground, hsla(p.text)}, {t.accent, hsla(p.accent_soft)},
        {t.list_active, hsla(p.accent_soft)}, {t.list_active_border, hsla(p.accent_border)},
        {t.list_hover, hsla(p.hover)},        {t.muted, hsla(p.muted)},
        {t.muted_foreground, hsla(p.text_secondary)}, {t.primary, hsla(p.accent)},
        {t.ring, hsla(p.accent)},             {t.caret, hsla(p.accent)},
        {t.selection, hsla(p.accent_soft)},   {t.switch_thumb, kelv::white()},
        {t.tab, kelv::transparent_black()},   {t.tab_active, hsla(p.elevated)},
        {t.tab_active_foreground, hsla(p.text)}, {t.tab_foreground, hsla(p.text_secondary)},
        {t.tab_bar, hsla(p.tab_strip)},       {t.tab_bar_segmented, hsla(p.tab_strip)},
    };
}

TEST(InstallTheme, FillsTheRolesAndRestoresThemExactlyAfterAModeRoundTrip) {
    kelv::TestApp t;
    auto& app = t.app();
    const auto light = Palette::for_mode(false), dark = Palette::for_mode(true);
    EXPECT_FALSE(app.has_global<kelv::Theme>());
    install_theme_from_palette(light, app);
    ASSERT_TRUE(app.has_global<kelv::Theme>());
    const kelv::Theme first = app.global<kelv::Theme>();
    auto roles = overridden_roles(first, light);
    ASSERT_EQ(roles.size(), 24u);
    for (size_t i = 0; i < roles.size(); ++i) EXPECT_EQ(roles[i].first, roles[i].second) << "role " << i;
    EXPECT_EQ(first.font_size, 13.f);
    EXPECT_EQ(first.radius, 8.f);
    // Roles the palette leaves alone come from the framework's own configuration.
    const auto kit_light = kelv::Theme::for_mode(kelv::ThemeMode::light);
    EXPECT_EQ(first.scrollbar_thumb, kit_light.scrollbar_thumb);
    EXPECT_EQ(first.primary_foreground, kit_light.primary_foreground);
    EXPECT_EQ(first.radius_lg, kit_light.radius_lg);

    install_theme_from_palette(dark, app);
    const kelv::Theme& now = app.global<kelv::Theme>();
    EXPECT_TRUE(now.is_dark());
    for (auto& [role, want] : overridden_roles(now, dark)) EXPECT_EQ(role, want);
    EXPECT_EQ(now.switch_thumb, kelv::white()) << "the switch thumb stays white in the dark set";
    EXPECT_EQ(now.tab, kelv::transparent_black());
    EXPECT_EQ(now.scrollbar_thumb, kelv::Theme::for_mode(kelv::ThemeMode::dark).scrollbar_thumb);

    install_theme_from_palette(light, app);
    const kelv::Theme& back = app.global<kelv::Theme>();
    auto again = overridden_roles(back, light);
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].first, roles[i].first) << "role " << i;
    EXPECT_EQ(back.scrollbar_thumb, first.scrollbar_thumb);
    EXPECT_EQ(back.font_size, first.font_size);
}

TEST(InstallTheme, InstallingTheSamePaletteTwiceOnlyRedraws) {
    kelv::TestApp t;
    int renders = 0;
    auto w = t.open_window({60, 40}, [&](kelv::Window&, kelv::App&) {
        ++renders;
        return kelv::AnyElement(kelv::div().size_full());
    });
    const auto dark = Palette::for_mode(true);
    install_theme_from_palette(dark, t.app());
    t.run_until_parked();
    const kelv::Theme before = t.app().global<kelv::Theme>();
    int renders_before = renders, frames_before = t.platform_window(w).frames_drawn();
    install_theme_from_palette(dark, t.app());
    t.run_until_parked();
    const kelv::Theme& after = t.app().global<kelv::Theme>();
    EXPECT_EQ(overridden_roles(after, dark).size(), 24u);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(overridden_roles(after, dark)[i].first, overridden_roles(before, dark)[i].first);
    EXPECT_GT(renders, renders_before);
    EXPECT_GT(t.platform_window(w).frames_drawn(), frames_before);
}

// The framework's own elements read the theme: the window clears to its background and a
// focused text input draws its caret in the caret colour.
TEST(InstallTheme, FrameworkElementsDrawWithTheInstalledColors) {
    kelv::TestApp t;
    kelv::TextInputHandle input;
    auto w = t.open_window({80, 30}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().size_full().child(kelv::text_input(input).id("input").w(60).h(20)));
    });
    auto pixel = [&](int x, int y) {
        const auto& f = t.platform_window(w).last_frame();
        const uint8_t* p = &f[size_t(y * t.platform_window(w).frame_width() + x) * 4];
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(pixel(75, 25), (std::array<int, 3>{255, 255, 255})) << "no theme: the built-in white";
    install_theme_from_palette(Palette::for_mode(true), t.app());
    t.run_until_parked();
    EXPECT_EQ(pixel(75, 25), (std::array<int, 3>{0x1B, 0x1C, 0x1E}));

    t.window(w).focus(input.focus_handle());
    t.window(w).refresh();
    t.run_until_parked();
    // The caret is the 1 px column at the start of the empty input.
    auto caret = pixel(0, 10);
    EXPECT_NEAR(caret[0], 0x3F, 3);
    EXPECT_NEAR(caret[1], 0xCD, 3);
    EXPECT_NEAR(caret[2], 0xB6, 3);
}

}  // namespace
}  // namespace vorna::uikit

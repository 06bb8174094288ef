#include "core/explorer/tray_menu.h"

#include <gtest/gtest.h>

#include <array>

namespace vorna::core {
namespace {

TEST(TrayMenuEntries, EnablesExactlyTheListedIds) {
    const std::array<std::uint8_t, 5> all = {4, 0, 1, 2, 3};
    const std::vector<TrayMenuEntry> entries = tray_menu_entries(UiLanguage::German, all);
    const std::vector<TrayMenuEntry> expected = {
        {"Vorna öffnen", true, 0}, {"Globale Suche", true, 1},       {"Einstellungen", true, 2},
        {"Nach Updates suchen", true, 3}, {std::nullopt, false, std::nullopt}, {"Vorna beenden", true, 4},
    };
    EXPECT_EQ(entries, expected);

    const std::array<std::uint8_t, 2> some = {3, 1};
    const std::vector<TrayMenuEntry> korean = tray_menu_entries(UiLanguage::Korean, some);
    ASSERT_EQ(korean.size(), 6u);
    EXPECT_EQ(korean[0], (TrayMenuEntry{"Vorna 열기", false, 0}));
    EXPECT_TRUE(korean[1].enabled);
    EXPECT_FALSE(korean[2].enabled);
    EXPECT_TRUE(korean[3].enabled);
    EXPECT_EQ(korean[4], TrayMenuEntry{}); // the separator stays fifth with the quit entry disabled
    EXPECT_EQ(korean[5], (TrayMenuEntry{"Vorna 종료", false, 4}));

    for (const TrayMenuEntry& entry : tray_menu_entries(UiLanguage::Japanese, {})) {
        EXPECT_FALSE(entry.enabled);
    }
}

} // namespace
} // namespace vorna::core

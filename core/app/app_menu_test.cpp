#include "core/app/app_menu.h"

#include <gtest/gtest.h>

#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

// "Title: entry, entry, -, entry" with the English catalog texts and the
// command codes, so a test reads like the menu.
std::string outline(const std::vector<Menu>& menus) {
    std::string text;
    for (const Menu& menu : menus) {
        text += std::string(ui_text(UiLanguage::English, menu.title)) + ":";
        for (const MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                text += " -";
                continue;
            }
            text += " " + std::string(ui_text(UiLanguage::English, entry.text)) + "=" +
                    std::to_string(static_cast<int>(entry.command));
        }
        text += "\n";
    }
    return text;
}

TEST(AppMenu, MenusPerPlatformStyle) {
    const std::string file = "File: New Window=0 New Tab=1 Close Tab=2\n";
    const std::string rest = "File Actions: Move to Trash=18 Add Tags=20\n"
                             "Go: Open Search Panel=21 - Search=7 Back=3 Forward=4 Enclosing Folder=5 "
                             "Enter Address=6 Reload=8 - Open=9 Quick Look=10 New Folder=17 Rename=11\n";
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::linux)),
              file +
                  "Edit: Undo File Operation=19 - Cut Files=12 Copy Files=13 Paste Files=14 "
                  "Move Items Here=15 - Select All=16\n" +
                  rest);
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::mac)),
              file +
                  "Edit: Undo File Operation=19 - Copy Files=13 Paste Files=14 Move Items Here=15 - Select All=16\n" +
                  rest);
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::windows)),
              file + "Edit: Undo File Operation=19 - Cut Files=12 Copy Files=13 Paste Files=14 - Select All=16\n" +
                  rest);
    EXPECT_EQ(app_menu_model(PlatformStyle::mac)[1].entries.size(), 7U);
    EXPECT_EQ(app_menu_model(PlatformStyle::windows)[1].entries.size(), 7U);
    EXPECT_EQ(app_menu_model(PlatformStyle::linux)[1].entries.size(), 8U);
}

TEST(AppMenu, TitlesInKorean) {
    std::vector<std::string_view> titles;
    for (const Menu& menu : app_menu_model(PlatformStyle::linux))
        titles.push_back(ui_text(UiLanguage::Korean, menu.title));
    EXPECT_EQ(titles, (std::vector<std::string_view>{"파일", "편집", "파일 작업", "탐색"}));
    EXPECT_EQ(MenuEntry{}.text, 65535);
}

} // namespace
} // namespace vorna::core

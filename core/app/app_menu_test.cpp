#include "core/app/app_menu.h"

#include <gtest/gtest.h>

#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

// "Title: entry, entry, -, entry" with the English catalog texts and the
// stored names the entries send, so a test reads like the menu.
std::string outline(const std::vector<Menu>& menus) {
    std::string text;
    for (const Menu& menu : menus) {
        text += std::string(ui_text(UiLanguage::English, menu.title)) + ":";
        for (const MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                text += " -";
                continue;
            }
            text += " " + std::string(ui_text(UiLanguage::English, entry.text())) + "=" +
                    std::string(action_row(*entry.action).key_name);
        }
        text += "\n";
    }
    return text;
}

TEST(AppMenu, MenusPerPlatformStyle) {
    const std::string file = "File: New Window=newWindow New Tab=newTab Close Tab=closeTab\n";
    const std::string rest = "File Actions: Move to Trash=trash Add Tags=addTags\n"
                             "Go: Open Search Panel=globalSearch - Search=search Back=back Forward=forward "
                             "Enclosing Folder=up Enter Address=address Reload=refresh - Open=open "
                             "Quick Look=preview New Folder=newFolder Rename=rename\n";
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::linux)),
              file +
                  "Edit: Undo File Operation=undoTrash - Cut Files=cut Copy Files=copy Paste Files=paste "
                  "Move Items Here=moveHere - Select All=selectAll\n" +
                  rest);
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::mac)),
              file +
                  "Edit: Undo File Operation=undoTrash - Copy Files=copy Paste Files=paste "
                  "Move Items Here=moveHere - Select All=selectAll\n" +
                  rest);
    EXPECT_EQ(outline(app_menu_model(PlatformStyle::windows)),
              file +
                  "Edit: Undo File Operation=undoTrash - Cut Files=cut Copy Files=copy Paste Files=paste - "
                  "Select All=selectAll\n" +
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
    EXPECT_TRUE(MenuEntry{}.is_separator());
}

} // namespace
} // namespace vorna::core

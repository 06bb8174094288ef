// The text, menu and name checks of an "expect" step, and the screen texts
// they read, on a real window.
#include "ui/script/text_checks.h"

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "test_support/temp_folder.h"
#include "ui/menus/open_menus.h"
#include "ui/script/view_step_testing.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {
namespace {

class TextChecks : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/alpha beta.txt", "a");
        temp.make_folder("root/sub");
    }
    std::vector<std::string> texts() {
        std::vector<std::string> shown;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { shown = screen_texts(v, cx.app()); });
        return shown;
    }
};

TEST_F(TextChecks, ScreenTextsComeFromTheViewStateInOrder) {
    open();
    const std::vector<std::string> shown = texts();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "root");
    EXPECT_EQ(shown[1], "Search root, e.g. last week PDF");
    EXPECT_EQ(shown[2], "2 items");
    const auto at = [&](std::string_view text) { return std::ranges::find(shown, text) - shown.begin(); };
    EXPECT_LT(at("Favorites"), at("Name")) << "the sidebar before the column headers";
    EXPECT_EQ(at("Date Modified"), at("Name") + 1);
    EXPECT_LT(at("Size"), at("sub"));
    EXPECT_EQ(at("--"), at("sub") + 3) << "a folder's size cell; its empty cells add nothing";
    EXPECT_LT(at("sub"), at("alpha beta.txt"));

    EXPECT_EQ(expect(R"("screen_text": ["alpha beta.txt", "Name"])"),
              StepOutcome::done(R"(screen_text ["alpha beta.txt", "Name"] absent [])"));
    const StepOutcome part = expect(R"("screen_text": ["alpha"])");
    EXPECT_FALSE(part.ok());
    EXPECT_TRUE(
        part.text.starts_with(R"(화면 문구에 "alpha" 없음: ["root", "Search root, e.g. last week PDF", "2 items", )"))
        << part.text;
    EXPECT_EQ(expect(R"("screen_text_absent": ["zzz"])"), StepOutcome::done(R"(screen_text [] absent ["zzz"])"));
    EXPECT_EQ(expect(R"("screen_text_absent": ["sub"])"), StepOutcome::failed(R"(화면 문구에 있으면 안 됨: "sub")"));
    EXPECT_EQ(expect(R"("screen_text": [], "screen_text_no_hangul": false)"),
              StepOutcome::failed("확인할 조건이 없습니다"));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar_hidden = true;
        cx.notify();
    });
    EXPECT_EQ(expect(R"("screen_text_absent": ["Favorites"])"),
              StepOutcome::done(R"(screen_text [] absent ["Favorites"])"))
        << "a sidebar reduced to its strip shows no rows";
}

TEST_F(TextChecks, GroupLabelsAndTagsAreScreenTexts) {
    open();
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{core::ListColumn::tags}});
    h.dispatch(view, {core::ScreenCommand::SetGrouping{core::ViewGrouping::Kind}});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.effects->listing_tags = std::make_shared<core::TagsByPathKey>(
            core::TagsByPathKey{{core::path_key(root + "/alpha beta.txt"), {"Red", "project"}}});
        cx.notify();
    });
    EXPECT_EQ(expect(R"("screen_text": ["Folders", "Tags", "Red, project"])"),
              StepOutcome::done(R"(screen_text ["Folders", "Tags", "Red, project"] absent [])"));
}

TEST_F(TextChecks, HangulLeftOnScreen) {
    temp.write_file("root/한글.txt", "");
    open();
    EXPECT_EQ(expect(R"("screen_text_no_hangul": true, "screen_text": ["sub"])"),
              StepOutcome::failed(R"(화면 문구에 한글이 남아 있음: ["한글.txt"])"));
    std::filesystem::remove(temp / "root/한글.txt");
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    h.t.advance_clock(std::chrono::milliseconds(100));
    EXPECT_EQ(expect(R"("screen_text_no_hangul": true)"), StepOutcome::done("screen_text_no_hangul"));
}

TEST_F(TextChecks, InAKoreanWindowTheLanguageAndTheScreenSayKorean) {
    h.services.language = core::UiLanguage::Korean;
    open();
    EXPECT_EQ(expect(R"("lang": "en")"), StepOutcome::failed("언어 Ko != en"));
    EXPECT_EQ(expect(R"("lang": "KO")"),
              StepOutcome::failed(R"(lang은 ko, en, ja, es, fr, de 중 하나여야 합니다: "KO")"));
    EXPECT_EQ(expect(R"("lang": "ko", "alias_name_numbered": "/a/file 가상본 2")"),
              StepOutcome::done(R"(lang ko, alias_name_numbered "/a/file 가상본 2")"));
    const StepOutcome korean = expect(R"("screen_text_no_hangul": true)");
    EXPECT_TRUE(korean.text.starts_with(
        R"(화면 문구에 한글이 남아 있음: ["root에서 검색 · 예: 지난주 PDF", "항목 2개", "최근 항목", )"))
        << korean.text;
}

TEST_F(TextChecks, NamesAndMessagesInTheViewsLanguage) {
    open();
    EXPECT_EQ(
        expect(R"("compress_default_name": "Archive", "favorite_error": "Choose a folder.",
                        "alias_name": "/a/file alias", "alias_name_numbered": "/a/file alias 2",
                        "trash_name": "Trash", "trash_not_found": "The item was not found in the Trash.",
                        "trash_changed": "The item in the Trash has changed, so it was not deleted.",
                        "trash_name_taken": "An item with the same name already exists in the original location.")"),
        StepOutcome::done(R"(compress_default_name "Archive", favorite_error "Choose a folder.", )"
                          R"(alias_name "/a/file alias", alias_name_numbered "/a/file alias 2", trash_name "Trash", )"
                          R"(trash_not_found "The item was not found in the Trash.", )"
                          R"(trash_changed "The item in the Trash has changed, so it was not deleted.", )"
                          R"(trash_name_taken "An item with the same name already exists in the original location.")"));
    EXPECT_EQ(expect(R"("trash_name": "Bin")"), StepOutcome::failed(R"(trash_name "Trash" != "Bin")"));
    EXPECT_EQ(expect(R"("alias_name": "file alias")"),
              StepOutcome::failed(R"(가상본 이름 "/a/file alias" != "file alias")"));
    EXPECT_EQ(expect(R"("compress_default_name": "Archiv")"),
              StepOutcome::failed(R"(압축 기본 이름 "Archive" != "Archiv")"));
}

TEST_F(TextChecks, TheOpenContextMenu) {
    open();
    EXPECT_EQ(expect(R"("menu_open": false, "menu_near_focus": false, "menu_checked": [])"),
              StepOutcome::done("menu_open false, menu_near_focus false"));
    for (std::string_view key : {"menu_checked", "menu_unchecked", "menu_disabled", "menu_labels"}) {
        EXPECT_EQ(expect("\"" + std::string(key) + "\": [\"Name\"]"), StepOutcome::failed("열린 메뉴가 없습니다"))
            << key;
    }
    EXPECT_EQ(expect(R"("menu_active": "Name")"), StepOutcome::failed("열린 메뉴에 강조된 줄이 없습니다"));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        open_context_menu(v, ContextMenuTarget::Columns, kelv::Point{1, 1}, cx);
    });
    EXPECT_EQ(expect(R"("menu_open": true, "menu_near_focus": false, "menu_checked": ["Name", "Size"],
                        "menu_unchecked": ["Tags"], "menu_disabled": ["Name"], "menu_labels": ["Kind", "Tags"])"),
              StepOutcome::done(R"(menu_open true, menu_near_focus false, menu_checked ["Name", "Size"], )"
                                R"(menu_unchecked ["Tags"], menu_disabled ["Name"], menu_labels ["Kind", "Tags"])"));
    EXPECT_EQ(expect(R"("menu_checked": ["Tags"])"),
              StepOutcome::failed(R"(메뉴 "Tags" 체크 true 아님: Some(("Tags", true, false)))"));
    EXPECT_EQ(expect(R"("menu_unchecked": ["Size"])"),
              StepOutcome::failed(R"(메뉴 "Size" 체크 false 아님: Some(("Size", true, true)))"));
    EXPECT_EQ(expect(R"("menu_disabled": ["Size"])"),
              StepOutcome::failed(R"(메뉴 "Size" 꺼짐 아님: Some(("Size", true, true)))"));
    const StepOutcome missing = expect(R"("menu_labels": ["Nope"])");
    EXPECT_TRUE(missing.text.starts_with(R"(메뉴에 "Nope" 없음: ["Name", "Date Modified", )")) << missing.text;

    // A label-only row counts for the labels but is no command row.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) {
        v.menus->context_menu->items.push_back({.label = {core::MenuLabel::Header, "Section"}});
        v.menus->context_menu->highlighted = v.menus->context_menu->items.size() - 1;
    });
    EXPECT_EQ(expect(R"("menu_labels": ["Section"])"), StepOutcome::done(R"(menu_labels ["Section"])"));
    EXPECT_EQ(expect(R"("menu_checked": ["Section"])"), StepOutcome::failed(R"(메뉴 "Section" 체크 true 아님: None)"));
    EXPECT_EQ(expect(R"("menu_active": "Section")"), StepOutcome::failed("열린 메뉴에 강조된 줄이 없습니다"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.menus->context_menu->highlighted = 3; });
    EXPECT_EQ(expect(R"("menu_active": "Size")"), StepOutcome::done(R"(menu_active "Size")"));
    EXPECT_EQ(expect(R"("menu_active": "Kind")"), StepOutcome::failed(R"(강조된 메뉴 줄 "Size" != "Kind")"));
}

TEST_F(TextChecks, AMenuOpenedFromTheKeyboardOpensInTheFocusedRow) {
    open();
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = 0}});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_context_menu_from_keyboard(v, *h.t.app().window(h.last_window), cx);
    });
    EXPECT_EQ(expect(R"("menu_open": true, "menu_near_focus": true)"),
              StepOutcome::done("menu_open true, menu_near_focus true"));
}

} // namespace
} // namespace vorna::ui

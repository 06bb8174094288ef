// The Trash banner's actions over the real Trash of a private home folder.
#include "ui/explorer/trash_actions.h"

#include <gtest/gtest.h>

#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "testing/trash_home.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using Strings = std::vector<std::string>;

TEST(TrashFailureLines, SixNamedThenACount) {
    std::vector<TrashFailure> failures;
    for (int i = 1; i <= 7; ++i) failures.push_back({"item" + std::to_string(i), "no"});
    EXPECT_EQ(failure_lines(failures, core::UiLanguage::English),
              "item1: no\nitem2: no\nitem3: no\nitem4: no\nitem5: no\nitem6: no\nand 1 more");
    failures.resize(6);
    EXPECT_EQ(failure_lines(failures, core::UiLanguage::English).find("more"), std::string::npos);
    EXPECT_EQ(failure_lines({}, core::UiLanguage::English), "");
}

class TrashActionsTest : public vorna::testing::TrashTest {
protected:
    TrashActionsTest() {
        make_trash(home_trash());
        h.services.trash_source = browser;
    }

    std::shared_ptr<platform::TrashBrowser> browser =
        std::make_shared<platform::TrashBrowser>([] { return std::vector<std::string>{}; });
    ui::testing::ExplorerHarness h{temp / "data"};
    std::string folder = temp.make_folder("home/work").string();

    // Trashes new files of these names from the work folder; their places in the Trash.
    Strings trashed(int count) {
        platform::TrashMover mover(home_trash());
        Strings places;
        for (int i = 1; i <= count; ++i) {
            const std::string file = temp.write_file("home/work/f" + std::to_string(i), "x").string();
            auto ticket = mover.trash(file);
            EXPECT_TRUE(ticket);
            const auto listed = browser->list();
            for (const core::TrashItem& item : *listed) {
                if (item.original_path == file) places.push_back(item.path);
            }
        }
        return places;
    }
    std::optional<sheet::Message> message(const kelv::Entity<ExplorerView>& view) {
        const auto& sheet = h.read(view).sheet;
        if (!sheet || !sheet->is<sheet::Message>()) return std::nullopt;
        return sheet->get<sheet::Message>();
    }
};

TEST_F(TrashActionsTest, RestoreBringsItemsBackAndNamesEveryFailureButTheSeventhOnlyCounted) {
    auto view = h.open(folder);
    const std::uint64_t before = running_file_operations().load();
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { restore_from_trash(v, {}, cx); });
    EXPECT_EQ(running_file_operations().load(), before) << "nothing selected: no task";
    EXPECT_FALSE(h.read(view).sheet);

    Strings places = trashed(8);
    // Seven originals are taken again: putting back never replaces them.
    for (int i = 1; i <= 7; ++i) temp.write_file("home/work/f" + std::to_string(i), "new");
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { restore_from_trash(v, places, cx); });
    EXPECT_EQ(running_file_operations().load(), before);
    const std::optional<sheet::Message> shown = message(view);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "Could not undo");
    const std::string& detail = shown->detail;
    EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 6) << detail;
    EXPECT_TRUE(detail.starts_with("f1: ")) << detail;
    EXPECT_TRUE(detail.ends_with("\nand 1 more")) << detail;
    EXPECT_EQ(vorna::testing::read_file(temp / "home/work/f8"), "x");
    EXPECT_EQ(vorna::testing::read_file(temp / "home/work/f1"), "new");
    EXPECT_EQ(browser->list()->size(), 7U);
}

TEST_F(TrashActionsTest, DeletingAndEmptyingWithoutFailuresShowNothing) {
    auto view = h.open(folder);
    Strings places = trashed(3);
    // Deleting acts on the items as the Trash's listing showed them.
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    h.t.run_until_parked();
    ASSERT_EQ(h.read(view).focused_pane().rows.size(), 3U);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_sheet(v, Sheet{sheet::DeletePermanently{{places[0]}}}, cx);
        confirm_sheet(v, cx);
    });
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(browser->list()->size(), 2U);

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_sheet(v, Sheet{sheet::EmptyTrash{}}, cx);
        confirm_sheet(v, cx);
    });
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_TRUE(browser->list()->empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "home/work/f2"));
}

// Items on a volume without a Trash are offered for deletion where they lie; the card
// speaks of one item as one.
TEST_F(TrashActionsTest, TheOfferToDeleteWhatTheTrashRefusedCountsItsItems) {
    const std::string a = temp.write_file("home/work/a.txt", "a").string();
    const std::string b = temp.write_file("home/work/b.txt", "b").string();
    const struct {
        core::UiLanguage language;
        Strings paths;
        std::string_view opening;
    } cases[] = {
        {core::UiLanguage::English, {a}, "This item cannot be moved to the Trash: its volume has no Trash.\n"},
        {core::UiLanguage::English, {a, b}, "These items cannot be moved to the Trash: their volume has no Trash.\n"},
        {core::UiLanguage::Spanish, {a}, "Este elemento no se puede mover a la Papelera: su volumen no tiene Papelera.\n"},
        {core::UiLanguage::French, {a},
         "Cet élément ne peut pas être placé dans la Corbeille : son volume n'a pas de Corbeille.\n"},
        {core::UiLanguage::German, {a, b},
         "Diese Objekte können nicht in den Papierkorb verschoben werden: Ihr Volume hat keinen Papierkorb.\n"},
        {core::UiLanguage::Korean, {a}, "이 볼륨에는 휴지통이 없어 항목을 휴지통으로 보낼 수 없습니다.\n"},
    };
    for (const auto& c : cases) {
        h.services.language = c.language;
        auto view = h.open(folder);
        std::vector<core::NoTrashItem> refused;
        for (const std::string& path : c.paths) refused.push_back({path, "", std::nullopt});
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            open_sheet(v, Sheet{sheet::DeletePermanently{c.paths, refused}}, cx);
        });
        h.t.run_until_parked();
        const kelv::Element* body = h.t.window(h.last_window).element_by_id("delete-message");
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->children.size(), 1U);
        const auto* text = dynamic_cast<const kelv::TextElement*>(body->children[0].get());
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text.starts_with(c.opening)) << text->text;
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }
}

TEST_F(TrashActionsTest, AWindowClosedMidTaskLetsTheWorkFinishAndSaysNothing) {
    const std::uint64_t before = running_file_operations().load();
    std::optional<kelv::Entity<ExplorerView>> view = h.open(folder);
    Strings places = trashed(2);
    places.push_back(home_trash() + "/files/not-there");
    view->update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { restore_from_trash(v, places, cx); });
    EXPECT_EQ(running_file_operations().load(), before + 1);
    h.t.app().close_window(h.last_window);
    view.reset();
    h.t.run_until_parked();
    EXPECT_EQ(running_file_operations().load(), before);
    EXPECT_TRUE(std::filesystem::exists(temp / "home/work/f1"));
    EXPECT_TRUE(std::filesystem::exists(temp / "home/work/f2"));
}

} // namespace
} // namespace vorna::ui

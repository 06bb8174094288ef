// The browsing sheet over real archives: its keys, rows and crumbs, a busy
// sheet, stale and failed listings and the password it asks for.
#include "ui/explorer/archive_browser.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/archive_window_test_harness.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/archive_password_sheet.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveWindow;

class ArchiveBrowser : public ArchiveWindow {
  protected:
    kelv::Entity<ExplorerView> view = h.open(folder.string());

    void browse(const std::string& archive, std::optional<std::string> password = std::nullopt) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_archive_browser(v, archive, password, cx); });
    }
    const ArchiveSheet& state() { return h.read(view).archive->sheet.value(); }
    std::vector<std::string> names() {
        std::vector<std::string> shown;
        for (const ArchiveSheetRow& row :
             archive_sheet_entries(h.read(view)).value_or(std::vector<ArchiveSheetRow>{})) {
            shown.push_back(row.name);
        }
        return shown;
    }
    const sheet::ArchivePassword* password_sheet() {
        const std::optional<Sheet>& open = h.read(view).sheet;
        return open ? open->get_if<sheet::ArchivePassword>() : nullptr;
    }
    void type_password(const std::string& password) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.sheets->sheet_inputs[0]->set_text(password);
            confirm_sheet(v, cx);
        });
    }
};

TEST_F(ArchiveBrowser, KeysMoveTheSelectionAndTheShownFolder) {
    write_tree();
    browse(zip("t.zip"));
    ASSERT_FALSE(state().busy);
    ASSERT_EQ(names(), (std::vector<std::string>{"docs", "empty", "link", "top.txt"})) << "folders first";
    ASSERT_TRUE(h.read(view).sheet->is<sheet::Archive>());

    struct Case {
        std::string folder;
        std::optional<std::string> selected;
        std::string key;
        std::string folder_after;
        std::optional<std::string> selected_after;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, "down", "", "docs"},
        {"", std::nullopt, "up", "", "top.txt"},
        {"", "docs", "up", "", "docs"},
        {"", "top.txt", "down", "", "top.txt"},
        {"", "docs", "down", "", "empty"},
        // A selection outside the shown folder moves as no selection does, and still opens.
        {"", "docs/readme.txt", "down", "", "docs"},
        {"", "docs/readme.txt", "up", "", "top.txt"},
        {"", "docs/deep", "enter", "docs/deep", std::nullopt},
        {"", "docs", "right", "docs", std::nullopt},
        {"", std::nullopt, "left", "", std::nullopt},
        {"", std::nullopt, "backspace", "", std::nullopt},
        {"docs/deep", std::nullopt, "backspace", "docs", std::nullopt},
        {"docs", "docs/readme.txt", "left", "", std::nullopt},
        {"empty", std::nullopt, "up", "empty", std::nullopt},
        {"empty", std::nullopt, "down", "empty", std::nullopt},
        {"", "link", "enter", "", "link"},
        {"", "top.txt", "enter", "", "top.txt"},
        {"", "top.txt", "x", "", "top.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.selected.value_or("-") + " " + c.key);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.archive->sheet->folder = c.folder;
            v.archive->sheet->selected = c.selected;
            cx.notify();
        });
        h.t.key(h.last_window, c.key);
        EXPECT_EQ(state().folder, c.folder_after);
        EXPECT_EQ(state().selected, c.selected_after);
        EXPECT_TRUE(h.read(view).sheet) << "no key but Escape closes it";
    }
    h.t.key(h.last_window, "escape");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_FALSE(h.read(view).archive->sheet) << "closing takes the browsing state away";
}

// Two names that are not UTF-8 are drawn alike ("caf\uFFFD.txt"); each row
// still selects its own member.
TEST_F(ArchiveBrowser, RowsOfNamesDrawnAlikeSelectTheirOwnMember) {
    const std::vector<std::string> raw = {"caf\xE9.txt", "caf\xFF.txt", "caf%E9.txt"};
    for (const std::string& name : raw) std::ofstream(tree / name) << name;
    std::vector<std::string> argv = {"tar", "-cf", (folder / "odd.tar").string()};
    argv.insert(argv.end(), raw.begin(), raw.end());
    pack(argv);
    browse((folder / "odd.tar").string());
    ASSERT_FALSE(state().busy);
    const kelv::WindowId window = h.last_window;
    for (const std::string& name : raw) {
        SCOPED_TRACE(sheet::archive_row_id(name));
        h.t.click_id(window, sheet::archive_row_id(name));
        EXPECT_EQ(state().selected, name);
    }
}

TEST_F(ArchiveBrowser, RowsAndCrumbsNavigateUnlessTheSheetIsBusy) {
    write_tree();
    browse(zip("t.zip"));
    const kelv::WindowId window = h.last_window;

    h.t.click_id(window, "arc-row-docs");
    EXPECT_EQ(state().selected, "docs");
    EXPECT_EQ(state().folder, "") << "one click only selects";
    const auto double_click = [&](std::string_view id) {
        const kelv::Point at = h.t.bounds_of(window, id).value().center();
        h.t.mouse_down(window, at, kelv::MouseButton::left, 2);
        h.t.mouse_up(window, at, kelv::MouseButton::left, 2);
    };
    double_click("arc-row-link");
    EXPECT_EQ(state().selected, "link");
    EXPECT_EQ(state().folder, "") << "a link opens nothing";
    double_click("arc-row-docs");
    EXPECT_EQ(state().folder, "docs");
    double_click("arc-row-docs/deep");
    ASSERT_EQ(state().folder, "docs/deep");
    EXPECT_EQ(names(), std::vector<std::string>{"data.bin"});
    EXPECT_TRUE(h.t.bounds_of(window, "arc-crumb-1"));

    h.t.click_id(window, "arc-crumb-0");
    EXPECT_EQ(state().folder, "docs");
    h.t.click_id(window, "arc-up");
    EXPECT_EQ(state().folder, "");
    h.t.click_id(window, "arc-up");
    EXPECT_EQ(state().folder, "") << "no folder above the top";

    // Busy: rows neither select nor open, and the crumbs stay where they are.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->sheet->folder = "docs";
        v.archive->sheet->selected.reset();
        v.archive->sheet->busy = true;
        cx.notify();
    });
    double_click("arc-row-docs/deep");
    h.t.click_id(window, "arc-crumb-root");
    h.t.key(window, "backspace");
    EXPECT_EQ(state().folder, "docs");
    EXPECT_EQ(state().selected, std::nullopt);
    EXPECT_TRUE(h.t.bounds_of(window, "arc-row-docs/readme.txt")) << "the rows stay shown";

    h.t.click_id(window, "arc-close");
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ArchiveBrowser, OnlyTheLatestOpeningsListingIsKept) {
    write_tree();
    const std::string first = zip("first.zip", {"docs"});
    const std::string second = zip("second.zip", {"top.txt"});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_browser(v, first, std::nullopt, cx);
        open_archive_browser(v, second, std::nullopt, cx);
    });
    EXPECT_EQ(state().archive_path, second);
    EXPECT_EQ(names(), std::vector<std::string>{"top.txt"});

    // Closed before its listing came: the listing is dropped.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_archive_browser(v, first, std::nullopt, cx);
        close_sheet(v, cx);
    });
    EXPECT_FALSE(h.read(view).archive->sheet);
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ArchiveBrowser, ADamagedArchiveShowsWhyInTheOpenSheet) {
    write_tree();
    const std::string whole = zip("whole.zip");
    const std::string cut = (folder / "cut.zip").string();
    {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    browse(cut);
    EXPECT_FALSE(state().busy);
    EXPECT_FALSE(state().listing);
    ASSERT_TRUE(state().error);
    EXPECT_FALSE(state().error->empty());
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Archive>());
    EXPECT_TRUE(h.t.bounds_of(h.last_window, "sheet-error"));
}

TEST_F(ArchiveBrowser, AnEncryptedListingAsksForThePasswordUntilItOpens) {
    write_tree();
    const std::string archive = encrypted_7z("secret.7z", "right");
    browse(archive);
    ASSERT_TRUE(password_sheet());
    EXPECT_TRUE(std::holds_alternative<ArchivePasswordRetry::Browse>(password_sheet()->retry.value));
    EXPECT_FALSE(password_sheet()->wrong_password) << "none was given";
    EXPECT_TRUE(state().busy) << "the browsing state waits for the password";

    type_password("wrong");
    ASSERT_TRUE(password_sheet());
    EXPECT_TRUE(password_sheet()->wrong_password);
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "") << "the field is empty again";

    // Enter on the empty field keeps the sheet and takes the error line away.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    ASSERT_TRUE(password_sheet());
    EXPECT_FALSE(password_sheet()->wrong_password);

    type_password("right");
    ASSERT_TRUE(h.read(view).sheet->is<sheet::Archive>());
    EXPECT_EQ(names(), (std::vector<std::string>{"docs", "top.txt"}));
    EXPECT_EQ(state().password, "right");
    EXPECT_FALSE(h.read(view).sheets->sheet_inputs[0]) << "the password left the field";
    h.t.key(h.last_window, "down");
    h.t.key(h.last_window, "enter");
    EXPECT_EQ(state().folder, "docs") << "the window has the keys again";
}

TEST_F(ArchiveBrowser, CancellingThePasswordClosesTheBrowsing) {
    write_tree();
    browse(encrypted_7z("secret.7z", "right"));
    ASSERT_TRUE(password_sheet());
    h.t.click_id(h.last_window, "dialog-cancel");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_FALSE(h.read(view).archive->sheet);
}

} // namespace
} // namespace vorna::ui

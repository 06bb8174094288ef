// Previewing and extracting entries of a browsed archive, and extracting a
// whole archive into a picked folder: the private preview folders and their
// end, the size limit, what may never be handed to another program, and the
// folder picker's answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "ui/explorer/archive_browser.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/archive_window_test_harness.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/archive_password_sheet.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveWindow;

class ArchiveActions : public ArchiveWindow {
  protected:
    std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
    kelv::Entity<ExplorerView> view = open_recording();

    kelv::Entity<ExplorerView> open_recording() {
        h.services.open_item = [opened = opened](const std::string& path, OpenFailed) -> std::expected<void, base::OsError> {
            opened->push_back(path);
            return {};
        };
        return h.open(folder.string());
    }
    void browse(const std::string& archive) {
        h.update(view,
                 [&](ExplorerView& v, ExplorerView::Cx& cx) { open_archive_browser(v, archive, std::nullopt, cx); });
    }
    void extract(const std::string& entry, bool preview) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { extract_archive_entry(v, entry, preview, cx); });
    }
    const ArchiveSheet& state() { return h.read(view).archive->sheet.value(); }
    std::vector<fs::path> preview_folders() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(runtime))
            found.push_back(entry.path());
        return found;
    }
    static std::string read_file(const fs::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void answer_picker(kelv::PathsResult answer) { h.t.platform().next_paths_answer = std::move(answer); }
};

TEST_F(ArchiveActions, PreviewsOpenAPrivateCopyThatGoesWithTheSheet) {
    write_tree();
    fs::permissions(tree / "top.txt", fs::perms::owner_exec, fs::perm_options::add);
    browse(zip("t.zip"));
    extract("top.txt", true);
    ASSERT_EQ(opened->size(), 1u);
    const fs::path first = opened->front();
    EXPECT_EQ(first.filename(), "top.txt");
    EXPECT_EQ(first.parent_path().parent_path(), runtime);
    EXPECT_TRUE(
        first.parent_path().filename().string().starts_with("vorna-preview-" + std::to_string(::getpid()) + "-"));
    struct stat info {};
    ASSERT_EQ(::stat(first.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "a previewed file is never a program";
    EXPECT_FALSE(state().busy);

    // Space previews the selection again, in a folder of its own.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.archive->sheet->selected = "docs/readme.txt";
        cx.notify();
    });
    h.t.key(h.last_window, "space");
    ASSERT_EQ(opened->size(), 2u);
    EXPECT_NE(fs::path(opened->back()).parent_path(), first.parent_path());
    EXPECT_EQ(preview_folders().size(), 2u);

    h.t.key(h.last_window, "escape");
    h.t.run_until_parked();
    EXPECT_TRUE(preview_folders().empty()) << "both went when the sheet closed";
}

TEST_F(ArchiveActions, WhatMayNotBePreviewedIsNeverExtractedOrOpened) {
    write_tree();
    temp.write_file("tree/run.sh", "#!/bin/sh\n");
    temp.write_file("tree/app.desktop", "[Desktop Entry]\n");
    browse(zip("t.zip", {"run.sh", "app.desktop", "top.txt", "docs"}));
    for (const std::string entry : {"run.sh", "app.desktop", "docs"}) {
        SCOPED_TRACE(entry);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.archive->sheet->selected = entry;
            cx.notify();
        });
        h.t.key(h.last_window, "space");
        h.t.key(h.last_window, "enter");
        h.t.click_id(h.last_window, "arc-preview");
    }
    EXPECT_TRUE(opened->empty());
    EXPECT_TRUE(preview_folders().empty());
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());

    const auto previewable = [](std::string path) {
        return previewable_entry({.path = std::move(path), .is_file = true});
    };
    EXPECT_TRUE(previewable("docs/report.pdf"));
    EXPECT_TRUE(previewable("photo.JPG"));
    EXPECT_TRUE(previewable("notes.txt"));
    EXPECT_FALSE(previewable("tool.exe"));
    EXPECT_FALSE(previewable("script.py"));
    EXPECT_FALSE(previewable("noname"));
}

TEST_F(ArchiveActions, ThePreviewLimitIs256MiB) {
    write_tree();
    browse(zip("t.zip"));
    const auto sized = [&](std::string path, std::uint64_t size) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
            auto listing = std::make_shared<core::ArchiveListing>(*v.archive->sheet->listing);
            listing->entries.push_back({.path = path, .size = size, .is_file = true});
            v.archive->sheet->listing = std::move(listing);
        });
    };
    sized("big.txt", 268'435'457);
    extract("big.txt", true);
    EXPECT_EQ(state().error, "Preview supports files up to 256 MB. Extract the file to open it.");
    EXPECT_TRUE(preview_folders().empty());

    // Exactly the limit is previewed: its job starts (and ends with the sheet, unrun).
    sized("limit.txt", 268'435'456);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        extract_archive_entry(v, "limit.txt", true, cx);
        EXPECT_EQ(v.archive->archive_jobs.size(), 1u);
        EXPECT_EQ(preview_folders().size(), 1u);
        EXPECT_TRUE(v.archive->sheet->busy);
        close_sheet(v, cx);
    });
    EXPECT_TRUE(h.read(view).archive->archive_jobs.empty());
    EXPECT_TRUE(preview_folders().empty()) << "a cancelled preview leaves no folder";
    EXPECT_TRUE(opened->empty());
}

TEST_F(ArchiveActions, AFailedPreviewLeavesNoFolderAndSaysWhyInTheSheet) {
    write_tree();
    const std::string archive = zip("t.zip");
    browse(archive);
    fs::remove(archive);
    extract("top.txt", true);
    EXPECT_FALSE(state().busy);
    ASSERT_TRUE(state().error);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Archive>());
    h.t.run_until_parked();
    EXPECT_TRUE(preview_folders().empty());
    EXPECT_TRUE(opened->empty());
}

TEST_F(ArchiveActions, AnEntryThatNeedsThePasswordIsPreviewedOnceItIsTyped) {
    write_tree();
    // Names readable, data encrypted: the listing opens, the entry asks.
    pack({"7zz", "a", "-bd", "-pright", (folder / "data.7z").string(), "docs", "top.txt"});
    browse((folder / "data.7z").string());
    extract("top.txt", true);
    const std::optional<Sheet>& asking = h.read(view).sheet;
    ASSERT_TRUE(asking && asking->is<sheet::ArchivePassword>());
    const auto& retry = std::get<ArchivePasswordRetry::Entry>(asking->get<sheet::ArchivePassword>().retry.value);
    EXPECT_EQ(retry.entry, "top.txt");
    EXPECT_TRUE(retry.preview);
    EXPECT_TRUE(preview_folders().empty()) << "the failed preview's folder went";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sheets->sheet_inputs[0]->set_text("right");
        confirm_sheet(v, cx);
    });
    ASSERT_EQ(opened->size(), 1u);
    EXPECT_EQ(read_file(opened->front()), "top");
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Archive>());
    EXPECT_EQ(state().password, "right");
}

TEST_F(ArchiveActions, EntriesAndArchivesExtractIntoThePickedFolderAndNoAnswerChangesNothing) {
    write_tree();
    const fs::path picked = temp.make_folder("picked");
    browse(zip("t.zip"));
    for (kelv::PathsResult nothing : {kelv::PathsResult{std::nullopt}, kelv::PathsResult{std::vector<fs::path>{}},
                                      kelv::PathsResult{std::unexpected(kelv::Error{"no portal"})}}) {
        answer_picker(std::move(nothing));
        extract("docs/readme.txt", false);
        EXPECT_FALSE(state().busy);
        EXPECT_TRUE(fs::is_empty(picked));
    }
    answer_picker(std::vector<fs::path>{picked});
    extract("docs/readme.txt", false);
    EXPECT_EQ(fs::file_size(picked / "readme.txt"), 14u);
    EXPECT_FALSE(state().busy);

    // The whole archive, from the context menu's Extract to Another Folder.
    const fs::path other = temp.make_folder("other");
    answer_picker(std::vector<fs::path>{other});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    const std::vector<std::string> rows = h.row_names(view);
    const auto row = std::ranges::find(rows, "t.zip");
    ASSERT_NE(row, rows.end());
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(row - rows.begin())}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        run_context_command(v, core::ContextCommand::ExtractToFolder, ContextMenuTarget::Items, cx);
    });
    EXPECT_EQ(fs::file_size(other / "t" / "top.txt"), 3u);
}

} // namespace
} // namespace vorna::ui

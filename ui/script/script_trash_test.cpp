// The end-of-run clean-up over the real Trash of a private home folder.
#include "ui/script/script_trash.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "testing/trash_home.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class ScriptTrashCleanup : public vorna::testing::TrashTest {
protected:
    ScriptTrashCleanup() { make_trash(home_trash()); }

    platform::TrashBrowser browser{[] { return std::vector<std::string>{}; }};
    std::string root = temp.make_folder("home/root").string();
    std::string outside = temp.make_folder("home/outside").string();

    std::string trash_new_file(const std::string& folder, std::string_view name) {
        const std::string file = temp.write_file((fs::path(folder).lexically_relative(temp.path()) / name).string(), "x").string();
        EXPECT_TRUE(platform::TrashMover(home_trash()).trash(file));
        return file;
    }
    std::vector<std::string> originals_in_trash() {
        std::vector<std::string> originals;
        // Named: a range over .value() of a temporary would outlive the temporary.
        const auto listed = browser.list();
        for (const core::TrashItem& item : listed.value()) originals.push_back(item.original_path.value_or(""));
        std::ranges::sort(originals);
        return originals;
    }
    static double now() {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
};

TEST_F(ScriptTrashCleanup, DeletesOnlyWhatTheRunRecordedInsideItsRootAfterItsStart) {
    // Already in the Trash when the run began, though a step records the same place again.
    const std::string earlier = trash_new_file(root, "earlier.txt");
    const std::optional<std::set<std::string>> snapshot = script_trash_snapshot(browser);
    ASSERT_TRUE(snapshot);
    const double started = now();
    const std::string recreated = trash_new_file(root, "earlier.txt");
    const std::string recorded = trash_new_file(root, "recorded.txt");
    const std::string unrecorded = trash_new_file(root, "unrecorded.txt");
    const std::string elsewhere = trash_new_file(outside, "elsewhere.txt");
    const std::vector<std::string> trashed_paths = {recreated, recorded, elsewhere};

    EXPECT_EQ(clean_script_trash(browser, {.root = root, .started_at = started, .snapshot = &snapshot,
                                           .trashed_paths = &trashed_paths},
                                 core::UiLanguage::English),
              2u);
    // The item trashed before the start from the same place, the unrecorded
    // one and the one from outside the root stay.
    std::vector<std::string> kept = {earlier, elsewhere, unrecorded};
    std::ranges::sort(kept);
    EXPECT_EQ(originals_in_trash(), kept);
}

TEST_F(ScriptTrashCleanup, ARootReachedThroughALinkStillCoversItsItems) {
    const fs::path link = temp / "root-link";
    fs::create_directory_symlink(root, link);
    const std::optional<std::set<std::string>> snapshot = script_trash_snapshot(browser);
    const std::string recorded = trash_new_file(root, "a.txt");
    const std::vector<std::string> trashed_paths = {recorded};
    EXPECT_EQ(clean_script_trash(browser, {.root = link.string(), .started_at = now() - 1, .snapshot = &snapshot,
                                           .trashed_paths = &trashed_paths},
                                 core::UiLanguage::English),
              1u);
}

TEST_F(ScriptTrashCleanup, NothingIsDeletedWithoutARecordASnapshotOrALaterDeletion) {
    const std::optional<std::set<std::string>> snapshot = script_trash_snapshot(browser);
    const std::optional<std::set<std::string>> no_snapshot;
    const std::string recorded = trash_new_file(root, "a.txt");
    const std::vector<std::string> trashed_paths = {recorded};
    const std::vector<std::string> nothing;
    const auto clean = [&](const std::optional<std::set<std::string>>& taken, const std::vector<std::string>& paths,
                           double started) {
        return clean_script_trash(browser, {.root = root, .started_at = started, .snapshot = &taken, .trashed_paths = &paths},
                                  core::UiLanguage::English);
    };
    const double deleted_at = browser.list().value().front().deleted_at.value();
    EXPECT_EQ(clean(snapshot, nothing, 0), 0u);
    EXPECT_EQ(clean(no_snapshot, trashed_paths, 0), 0u);
    EXPECT_EQ(clean(snapshot, trashed_paths, deleted_at + 2.5), 0u) << "deleted before the run started";
    EXPECT_EQ(originals_in_trash(), (std::vector<std::string>{recorded}));
    EXPECT_EQ(clean(snapshot, trashed_paths, deleted_at + 2.0), 1u) << "deletion times are whole seconds";
}

} // namespace
} // namespace vorna::ui

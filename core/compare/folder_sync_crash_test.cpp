// A sync run killed at any step, then recovered at the next start, damages
// nothing and leaves no duplicate: a forked child syncs 20 files both ways,
// staging each item or writing it at its name, and is killed with SIGKILL
// just before its n-th change (a file-system change or a journal write), for
// every n. After the recovery every item is
// whole at its own side and absent or whole at the other, and a new
// comparison sees nothing but items still missing on one side.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/compare/folder_sync.h"
#include "testing/crash_loop.h"
#include "testing/hooked_file_system.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

// 10 files a side: two folders of 4 and two single files. Every step of the
// run is a kill point, so the count sets the test's length.
std::vector<CrashItem> side_items(const std::string& prefix) {
    return {{prefix + "-folder0", 4}, {prefix + "-folder1", 4}, {prefix + "-file0", 0}, {prefix + "-file1", 0}};
}
const std::vector<CrashItem> left_items = side_items("l");
const std::vector<CrashItem> right_items = side_items("r");

// Every change of a sync run: folders made, files created, renames, removals.
class SyncStepCoreOs final : public CountingCoreOs {
public:
    explicit SyncStepCoreOs(Step step) : CountingCoreOs(std::move(step), Files::new_files) {}
    // The kills are under test here, not the copy loop: a small reused
    // buffer keeps the sanitizer build from clearing a large one per file.
    core::FsResult<struct stat> copy_data(int source, int target) const override {
        step();
        struct stat before{};
        if (::fstat(source, &before) != 0) return core::last_os_fail();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(source, buffer, sizeof buffer);
            if (got < 0) return core::last_os_fail();
            if (got == 0) break;
            if (::write(target, buffer, static_cast<std::size_t>(got)) != got) return core::last_os_fail();
        }
        if (auto kept = RealCoreOs::copy_attributes(source, target); !kept) return std::unexpected(kept.error());
        return before;
    }
};

void prepare(const CrashRoot& root) {
    stdfs::create_directory(root / "L");
    stdfs::create_directory(root / "R");
    for (const CrashItem& item : left_items) write_crash_item(root / ("L/" + item.name), item);
    for (const CrashItem& item : right_items) write_crash_item(root / ("R/" + item.name), item);
}

// In place, each item is written at its name, as onto a WebDAV share.
void run_sync(const CrashRoot& root, const Step& step, bool in_place) {
    SyncStepCoreOs os(step);
    HookedFileSystem fs(os);
    fs.in_place = [in_place](std::string_view) { return in_place; };
    fs.before_change = step;
    auto comparison = core::compare_folders(fs, root / "L", root / "R");
    if (!comparison) return;
    (void)core::apply_sync(fs, nullptr, *comparison, core::SyncDirection::BothWays, {},
                           std::make_shared<CountingJournal>(root / "journal", step));
}

std::set<std::string> visible_names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(".vorna-work-")) names.insert(std::move(name));
    }
    return names;
}

void check_after_recovery(const CrashRoot& root) {
    for (const auto& [own, other, items] : {std::tuple{"L/", "R/", &left_items}, std::tuple{"R/", "L/", &right_items}}) {
        for (const CrashItem& item : *items) {
            SCOPED_TRACE(item.name);
            EXPECT_EQ(crash_item_state(root / (own + item.name), item), ItemState::Complete);
            EXPECT_NE(crash_item_state(root / (other + item.name), item), ItemState::Damaged);
        }
    }
    // Whatever the recovery finished or held, a new comparison finds only
    // items missing on one side: no conflict, no second copy, no stray name.
    RealCoreOs os;
    core::DiskFileSystem fs(os);
    auto comparison = core::compare_folders(fs, root / "L", root / "R");
    ASSERT_TRUE(comparison) << comparison.error().to_message().render(core::UiLanguage::English);
    std::set<std::string> expected;
    for (const auto* items : {&left_items, &right_items}) {
        for (const CrashItem& item : *items) expected.insert(item.name);
    }
    for (const core::SyncRow& row : comparison->rows) {
        SCOPED_TRACE(row.path);
        const bool one_sided = row.kind == core::RowKind::LeftOnly || row.kind == core::RowKind::RightOnly;
        const std::string top(row.path.substr(0, row.path.find('/')));
        EXPECT_TRUE(expected.contains(top) && (row.kind == core::RowKind::Same || (one_sided && top == row.path)));
    }
    std::set<std::string> seen = visible_names(root / "L");
    seen.merge(visible_names(root / "R"));
    EXPECT_EQ(seen, expected);
}

void crash_and_recover(bool in_place) {
    kill_at_every_step({.prepare = prepare,
                        .run = [in_place](const CrashRoot& root, const Step& step) { run_sync(root, step, in_place); },
                        .check = [](const CrashRoot& root, const core::RecoveryReport&) { check_after_recovery(root); }});
}

TEST(FolderSyncCrash, ASyncKilledAtAnyStepLeavesEveryItemOnceAndWhole) { crash_and_recover(false); }
TEST(FolderSyncCrash, ASyncWrittenInPlaceKilledAtAnyStepLeavesEveryItemOnceAndWhole) { crash_and_recover(true); }

} // namespace
} // namespace vorna::testing

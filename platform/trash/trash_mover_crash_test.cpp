// The checked move to the Trash killed at every step, with the real home
// trash in place of the test double: each item ends whole either at its place
// or in the trash's "files" folder, with its info record beside it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfers/transfer_runner.h"
#include "platform/trash/trash_mover.h"
#include "testing/crash_loop.h"
#include "testing/hooked_file_system.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

const std::vector<CrashItem> items = {{"f0", 20}, {"f1", 20}, {"s0", 0}, {"s1", 0}};

// The real trash, with a kill point before each of its moves.
class SteppedTrash final : public core::PlatformTrash {
public:
    SteppedTrash(std::string home, Step step) : mover_(std::move(home)), step_(std::move(step)) {}
    core::TrashResult<core::TrashTicket> trash(std::string_view path) const override { return trash_from(path, path); }
    core::TrashResult<core::TrashTicket> trash_from(std::string_view path, std::string_view original) const override {
        step_();
        return mover_.trash_from(path, original);
    }
    core::FsResult<void> restore(const core::TrashTicket& ticket) const override {
        step_();
        return mover_.restore(ticket);
    }

private:
    platform::TrashMover mover_;
    Step step_;
};

void run_checked_trash(const CrashRoot& root, const Step& step) {
    CountingCoreOs os(step);
    HookedFileSystem fs(os);
    fs.before_change = step;
    SteppedTrash trash(root / "Trash", step);
    core::TransferQueue queue;
    queue.journal = std::make_shared<CountingJournal>(root / "journal", step);
    const std::string folder_path = root / "d";
    auto folder = fs.open_dir(folder_path).value();
    core::FileOperation operation{.kind = core::OperationKind::CheckedTrash};
    for (const CrashItem& item : items) {
        auto meta = folder.child_metadata(item.name).value();
        operation.items.push_back(folder_path + "/" + item.name);
        operation.trash_targets.push_back(core::TrashTarget{.folder = folder_path,
                                                            .name = item.name,
                                                            .fingerprint = meta.fingerprint(),
                                                            .companion = std::nullopt,
                                                            .folder_device = folder.identity().device,
                                                            .folder_inode = folder.identity().inode,
                                                            .item_device = meta.device,
                                                            .item_inode = meta.inode});
    }
    queue.push(core::TransferJob{std::move(operation), 0, std::nullopt, {}});
    (void)core::run_next_transfer_job(queue, fs, trash);
}

TEST(TrashMoverCrash, ACheckedTrashKilledAtAnyStepLeavesEachItemInPlaceOrInTheRealTrash) {
    int put_back = 0;
    kill_at_every_step({
        .prepare = [](const CrashRoot& root) {
            for (const CrashItem& item : items) write_crash_item(root / ("d/" + item.name), item);
        },
        .run = run_checked_trash,
        .check = [&](const CrashRoot& root, const core::RecoveryReport& report) {
            const std::string files = root / "Trash/files";
            for (const CrashItem& item : items) {
                SCOPED_TRACE("item " + item.name);
                const ItemState at_place = crash_item_state(root / ("d/" + item.name), item);
                const ItemState in_trash = stdfs::exists(files) ? crash_item_state(files + "/" + item.name, item)
                                                                : ItemState::Absent;
                EXPECT_NE(at_place, ItemState::Damaged);
                EXPECT_NE(in_trash, ItemState::Damaged);
                EXPECT_EQ((at_place == ItemState::Complete) + (in_trash == ItemState::Complete), 1);
                if (in_trash == ItemState::Complete) {
                    EXPECT_TRUE(stdfs::exists(root / ("Trash/info/" + item.name + ".trashinfo")));
                }
            }
            EXPECT_EQ(work_folders_in(root / "d"), std::vector<std::string>{});
            EXPECT_EQ(report.held, std::vector<std::string>{});
            if (!report.originals_left.empty()) ++put_back;
        },
    });
    EXPECT_GT(put_back, 0);
}

std::size_t entries_in(const std::string& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// A child process moving items into the real trash one by one, killed from
// outside once a given number of info records exist, so that the kills land
// inside the mover: between writing a record and moving its item, and
// during the moves.
TEST(TrashMoverCrash, AMoverKilledFromOutsideLosesNothing) {
    std::vector<CrashItem> many;
    for (int i = 0; i < 60; ++i) many.push_back({"item" + std::to_string(i), i % 3 == 0 ? 5 : 0});
    int cut_short = 0;
    for (const std::size_t records : {1, 2, 5, 13, 29, 47}) {
        SCOPED_TRACE("killed once " + std::to_string(records) + " records exist");
        CrashRoot root;
        for (const CrashItem& item : many) write_crash_item(root / ("d/" + item.name), item);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const platform::TrashMover mover(root / "Trash");
            for (const CrashItem& item : many) (void)mover.trash(root / ("d/" + item.name));
            ::_exit(0);
        }
        const std::string info = root / "Trash/info";
        int status = 0;
        while (entries_in(info) < records && ::waitpid(child, &status, WNOHANG) == 0) {
        }
        ::kill(child, SIGKILL);
        (void)::waitpid(child, &status, 0);

        int moved = 0;
        const std::string files = root / "Trash/files";
        for (const CrashItem& item : many) {
            SCOPED_TRACE("item " + item.name);
            const ItemState at_place = crash_item_state(root / ("d/" + item.name), item);
            const ItemState in_trash = crash_item_state(files + "/" + item.name, item);
            EXPECT_EQ((at_place == ItemState::Complete) + (in_trash == ItemState::Complete), 1);
            EXPECT_NE(at_place, ItemState::Damaged);
            EXPECT_NE(in_trash, ItemState::Damaged);
            if (in_trash == ItemState::Complete) {
                ++moved;
                EXPECT_TRUE(stdfs::exists(root / ("Trash/info/" + item.name + ".trashinfo"))) << "moved with its record";
            }
        }
        if (moved < static_cast<int>(many.size())) ++cut_short;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(cut_short, 0) << "some kill landed before every item was moved";
}

} // namespace
} // namespace vorna::testing

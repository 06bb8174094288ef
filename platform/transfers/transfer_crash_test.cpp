// A transfer killed at any point, then recovered at the next start, loses
// nothing and leaves no silent duplicate. A forked child runs a move (across
// devices) or a copy of a tree of 300 files and is killed with SIGKILL just
// before its n-th change (a file-system change, a journal write or a Trash
// call), for every n; the recovery then runs on its journal, and every file
// must still exist, intact, at its source, at its target or (the original of
// a move) in the Trash; never only in a work folder beside the source.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_run.h"
#include "core/transfers/transfer_runner.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/transfers/folder_trash.h"
#include "platform/transfers/hooked_file_system.h"
#include "test_support/temp_folder.h"

namespace vorna::platform::testing {
namespace {

namespace stdfs = std::filesystem;
using vorna::testing::read_file;

constexpr int folder_count = 4;
constexpr int files_per_folder = 75;

std::string folder_name(int i) { return "f" + std::to_string(i); }
std::string file_name(int j) { return "file" + std::to_string(j); }
std::string content_of(int i, int j) { return "content of " + folder_name(i) + "/" + file_name(j) + std::string(j * 7, 'x'); }

// A scratch folder in memory where there is one: the journal syncs every
// copy, and the test is about kills, not power cuts.
class CrashRoot {
public:
    CrashRoot() {
        std::string pattern = (stdfs::is_directory("/dev/shm") ? "/dev/shm" : stdfs::temp_directory_path().string()) +
                              "/vorna-crash-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
        for (int i = 0; i < folder_count; ++i) {
            stdfs::create_directories(stdfs::path(path_) / "src" / folder_name(i));
            for (int j = 0; j < files_per_folder; ++j) {
                std::ofstream(stdfs::path(path_) / "src" / folder_name(i) / file_name(j)) << content_of(i, j);
            }
        }
        stdfs::create_directory(stdfs::path(path_) / "dest");
        stdfs::create_directory(stdfs::path(path_) / "trash");
    }
    ~CrashRoot() { vorna::testing::remove_tree_no_follow(path_); }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

private:
    std::string path_;
};

class CountingJournal final : public core::TransferJournal {
public:
    CountingJournal(std::string root, std::function<void()> step) : store_(std::move(root)), step_(std::move(step)) {}
    core::FsResult<void> write(const core::transfer_recovery::Record& record) const override {
        step_();
        return store_.write(record);
    }
    core::FsResult<void> remove(std::string_view id) const override {
        step_();
        return store_.remove(id);
    }
    core::FsResult<void> write_objects(std::string_view id, const std::set<std::string>& objects) const override {
        step_();
        return store_.write_objects(id, objects);
    }

private:
    core::JournalStore store_;
    std::function<void()> step_;
};

// Runs the transfer; `step` runs before every change it makes.
void run_transfer(const CrashRoot& root, bool move, const std::function<void()>& step) {
    LinuxCoreOs os;
    HookedFileSystem fs(os);
    FolderTrash trash(root / "trash");
    const std::string source_folder = root / "src/";
    fs.on_rename = [&](std::string_view from, std::string_view to) -> std::optional<core::FsResult<void>> {
        // src and dest act as two devices: only renames within src work.
        if (from.starts_with(source_folder) && !to.starts_with(source_folder)) {
            return std::unexpected(core::FsError::os(EXDEV));
        }
        return std::nullopt;
    };
    fs.before_change = step;
    trash.before_each_step = step;
    core::TransferQueue queue;
    queue.journal = std::make_shared<CountingJournal>(root / "journal", step);
    core::FileOperation operation{.kind = move ? core::OperationKind::Move : core::OperationKind::Copy,
                                  .destination = root / "dest"};
    for (int i = 0; i < folder_count; ++i) operation.items.push_back(root / ("src/" + folder_name(i)));
    queue.push(core::TransferJob{std::move(operation), 0, std::nullopt, {}});
    (void)core::run_next_transfer_job(queue, fs, trash);
}

// A folder of the tree at `folder`: absent, or complete with every file intact.
enum class TreeState { Absent, Complete, Damaged };
TreeState tree_state(const std::string& folder, int i) {
    if (!stdfs::exists(folder)) return TreeState::Absent;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(folder)) ++entries;
    if (entries != files_per_folder) return TreeState::Damaged;
    for (int j = 0; j < files_per_folder; ++j) {
        if (read_file(folder + "/" + file_name(j)) != content_of(i, j)) return TreeState::Damaged;
    }
    return TreeState::Complete;
}

// Whether the Trash double holds the whole original of folder i.
bool in_trash(const CrashRoot& root, int i) {
    for (const auto& entry : stdfs::directory_iterator(root / "trash")) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.ends_with("-" + folder_name(i)) && tree_state(entry.path().string(), i) == TreeState::Complete) {
            return true;
        }
    }
    return false;
}

void check_after_recovery(const CrashRoot& root, bool move, const core::RecoveryReport& report, int step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    for (const auto& name : stdfs::directory_iterator(root / "dest")) {
        const std::string leaf = name.path().filename().string();
        EXPECT_TRUE(leaf.starts_with(".vorna-work-") || (leaf.size() >= 2 && leaf[0] == 'f')) << leaf;
    }
    // An original set aside on its way to the Trash is put back (or was
    // taken by the Trash); its work folder does not stay behind.
    for (const auto& name : stdfs::directory_iterator(root / "src")) {
        EXPECT_FALSE(name.path().filename().string().starts_with(".vorna-work-")) << name.path();
    }
    for (int i = 0; i < folder_count; ++i) {
        const std::string source = root / ("src/" + folder_name(i));
        const TreeState at_source = tree_state(source, i);
        const TreeState at_target = tree_state(root / ("dest/" + folder_name(i)), i);
        SCOPED_TRACE("folder " + folder_name(i));
        EXPECT_NE(at_source, TreeState::Damaged);
        EXPECT_NE(at_target, TreeState::Damaged);
        if (!move) {
            EXPECT_EQ(at_source, TreeState::Complete);
            continue;
        }
        EXPECT_TRUE(at_source == TreeState::Complete || at_target == TreeState::Complete);
        // The original of a move is at its place or in the Trash, unless the
        // copy was never published (then the original is at its place).
        if (at_target == TreeState::Complete) {
            EXPECT_TRUE(at_source == TreeState::Complete || in_trash(root, i));
        }
        if (at_source == TreeState::Complete && at_target == TreeState::Complete) {
            // Both remain only where the recovery tells the user so.
            EXPECT_NE(std::ranges::find(report.originals_left, source), report.originals_left.end());
        }
    }
}

void crash_and_recover(bool move) {
    int total = 0;
    {
        CrashRoot root;
        run_transfer(root, move, [&] { ++total; });
    }
    ASSERT_GT(total, 0);
    ::testing::Test::RecordProperty("kill_points", total);
    for (int step = 1; step <= total; ++step) {
        CrashRoot root;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int count = 0;
            run_transfer(root, move, [&] {
                if (++count == step) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;

        LinuxCoreOs os;
        core::DiskFileSystem fs(os);
        const core::JournalStore store(root / "journal");
        const auto report = core::recover_interrupted_transfers(fs, store, core::AllowAllPaths{});
        check_after_recovery(root, move, report, step);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(TransferCrash, AMoveKilledAtAnyStepIsFinishedOrHeldByTheRecovery) { crash_and_recover(true); }
TEST(TransferCrash, ACopyKilledAtAnyStepLeavesTheSourceAndAWholeOrNoCopy) { crash_and_recover(false); }

} // namespace
} // namespace vorna::platform::testing

// Killing an operation at every step: a forked child runs it and is killed
// with SIGKILL just before its n-th change (a file-system change, a journal
// write or a Trash call) or inside a record's first write, for every n; the
// recovery of the next start then runs on the journal it left, and the test
// looks at what is left (no journal ever keeps a half-written record).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs/local_file_system.h"
#include "core/fs/work_folder.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_run.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::testing {

using Step = std::function<void()>;

// A scratch folder in memory where there is one: the journal syncs every
// copy, and these tests are about kills, not power cuts.
class CrashRoot {
public:
    CrashRoot() {
        namespace stdfs = std::filesystem;
        std::string pattern = (stdfs::is_directory("/dev/shm") ? "/dev/shm" : stdfs::temp_directory_path().string()) +
                              "/vorna-crash-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~CrashRoot() { vorna::testing::remove_tree_no_follow(path_); }
    CrashRoot(const CrashRoot&) = delete;
    CrashRoot& operator=(const CrashRoot&) = delete;
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

private:
    std::string path_;
};

// The journal with a step before each of its changes. The first write of a
// record also has two steps inside, once its store holds the run lock (as
// every write after the store's first does): after its temporary file is
// made, and after it is filled. A kill there leaves that file, without a
// record beside it, as a write killed at that point would.
class CountingJournal final : public core::TransferJournal {
public:
    CountingJournal(std::string root, Step step) : store_(std::move(root)), step_(std::move(step)) {}
    core::FsResult<void> write(const core::transfer_recovery::Record& record) const override {
        step_();
        if (store_.holds_run_lock() && !std::filesystem::exists(store_.root() + "/" + record.id + ".json")) {
            const std::string temporary = store_.root() + "/" + record.id + ".tmp";
            std::ofstream(temporary, std::ios::trunc).close();
            step_();
            core::transfer_recovery::Record stored = record;
            stored.run = store_.session();
            std::ofstream(temporary, std::ios::trunc) << core::transfer_recovery::record_text(stored).value_or("");
            step_();
        }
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
    Step step_;
};

// The system calls that change something, each after a step; for code that
// works on folder descriptors rather than through the file-system interface.
// With `new_files`, the creation of each file is a step too.
class CountingCoreOs : public RealCoreOs {
public:
    enum class Files { kept_out, new_files };
    explicit CountingCoreOs(Step step, Files files = Files::kept_out) : step_(std::move(step)), files_(files) {}
    core::FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override {
        return step_(), RealCoreOs::mkdir_at(dir, name, mode);
    }
    core::FsResult<void> unlink_at(int dir, const char* name, bool remove_folder) const override {
        return step_(), RealCoreOs::unlink_at(dir, name, remove_folder);
    }
    core::FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                   bool no_replace) const override {
        return step_(), RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
    }
    core::FsResult<base::UniqueFd> open_at(int dir, const char* name, core::OpenKind kind) const override {
        if (files_ == Files::new_files && kind == core::OpenKind::CreateFile) step_();
        return RealCoreOs::open_at(dir, name, kind);
    }

protected:
    void step() const { step_(); }

private:
    Step step_;
    Files files_;
};

// Only the making of work folders, each after a step: for code whose other
// descriptor calls are too many to kill at each (a copy of many files).
class WorkFolderCountingCoreOs final : public RealCoreOs {
public:
    explicit WorkFolderCountingCoreOs(Step step) : step_(std::move(step)) {}
    core::FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override {
        if (std::string_view(name).starts_with(core::work_folder_prefix)) step_();
        return RealCoreOs::mkdir_at(dir, name, mode);
    }

private:
    Step step_;
};

// Test items: a folder of `files` files, or a single file when `files` is 0;
// every content is derived from the item's name, so any damage shows.
struct CrashItem {
    std::string name;
    int files = 0;
};

inline std::string crash_content(const CrashItem& item, int j) {
    return "content of " + item.name + "/file" + std::to_string(j) + std::string(j * 7, 'x');
}

inline void write_crash_item(const std::string& path, const CrashItem& item) {
    if (item.files == 0) {
        std::ofstream(path) << crash_content(item, 0);
        return;
    }
    std::filesystem::create_directories(path);
    for (int j = 0; j < item.files; ++j) std::ofstream(path + "/file" + std::to_string(j)) << crash_content(item, j);
}

// An item at a path: absent, or complete with every file intact.
enum class ItemState { Absent, Complete, Damaged };
inline ItemState crash_item_state(const std::string& path, const CrashItem& item) {
    namespace stdfs = std::filesystem;
    using vorna::testing::read_file;
    const auto status = stdfs::symlink_status(path);
    if (!stdfs::exists(status)) return ItemState::Absent;
    if (item.files == 0) {
        return stdfs::is_regular_file(status) && read_file(path) == crash_content(item, 0) ? ItemState::Complete
                                                                                           : ItemState::Damaged;
    }
    if (!stdfs::is_directory(status)) return ItemState::Damaged;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(path)) ++entries;
    if (entries != static_cast<std::size_t>(item.files)) return ItemState::Damaged;
    for (int j = 0; j < item.files; ++j) {
        if (read_file(path + "/file" + std::to_string(j)) != crash_content(item, j)) return ItemState::Damaged;
    }
    return ItemState::Complete;
}

// How many entries of the Trash double ("{n}-{name}") hold the item, and
// whether any of them is damaged.
struct InTrash {
    int complete = 0;
    int damaged = 0;
};
inline InTrash crash_item_in_trash(const std::string& trash_folder, const CrashItem& item) {
    InTrash found;
    for (const auto& entry : std::filesystem::directory_iterator(trash_folder)) {
        if (!entry.path().filename().string().ends_with("-" + item.name)) continue;
        ++(crash_item_state(entry.path().string(), item) == ItemState::Complete ? found.complete : found.damaged);
    }
    return found;
}

// Names of work folders left in a folder.
inline std::vector<std::string> work_folders_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.starts_with(".vorna-work-")) found.push_back(leaf);
    }
    return found;
}

// Temporary record files of a journal folder without their record: what a
// killed write left and the recovery did not remove.
inline std::vector<std::string> orphan_record_temporaries(const std::string& journal) {
    namespace stdfs = std::filesystem;
    std::vector<std::string> found;
    if (!stdfs::is_directory(journal)) return found;
    for (const auto& entry : stdfs::directory_iterator(journal)) {
        const stdfs::path name = entry.path().filename();
        if (name.extension() != ".tmp" || name.stem().has_extension()) continue;
        if (!stdfs::exists(stdfs::path(journal) / name.stem().concat(".json"))) found.push_back(name.string());
    }
    return found;
}

struct CrashSteps {
    using Prepare = std::function<void(const CrashRoot&)>;
    // Fills a fresh root before each run.
    Prepare prepare;
    // Runs the operation in the root, calling `step` before every change and
    // writing its journal below root / "journal".
    std::function<void(const CrashRoot&, const Step& step)> run;
    // Looks at the root after the recovery.
    std::function<void(const CrashRoot&, const core::RecoveryReport&)> check;
};

// Runs the operation once to count its changes (recorded as "kill_points"),
// then once for each of the steps `kills` picks from that count, killed just
// before it, each time followed by the recovery and the check; stops at the
// first failing check.
inline void kill_at_steps(const CrashSteps& steps, const std::function<std::vector<int>(int total)>& kills) {
    int total = 0;
    {
        CrashRoot root;
        steps.prepare(root);
        steps.run(root, [&] { ++total; });
    }
    ASSERT_GT(total, 0);
    ::testing::Test::RecordProperty("kill_points", total);
    for (const int step : kills(total)) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(total));
        CrashRoot root;
        steps.prepare(root);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int count = 0;
            steps.run(root, [&] {
                if (++count == step) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        RealCoreOs os;
        core::DiskFileSystem fs(os);
        const core::JournalStore store(root / "journal");
        const auto report = core::recover_interrupted_transfers(fs, store, core::AllowAllPaths{});
        steps.check(root, report);
        EXPECT_EQ(orphan_record_temporaries(root / "journal"), std::vector<std::string>{});
        if (::testing::Test::HasFailure()) return;
    }
}

// The same for every change, in order.
inline void kill_at_every_step(const CrashSteps& steps) {
    kill_at_steps(steps, [](int total) {
        std::vector<int> all;
        for (int step = 1; step <= total; ++step) all.push_back(step);
        return all;
    });
}

} // namespace vorna::testing

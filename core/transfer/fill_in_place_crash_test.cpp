// A copy onto a destination that refuses to rename a folder into place is
// published by making the folder at its name and filling it entry by entry.
// Here a local folder plays that destination (a file system that refuses
// folder renames with EPERM, as the desktop's WebDAV bridge does), with a
// read-only tree of 1,000 files in nested folders. A forked child runs the
// real copy and is killed with SIGKILL at a step of the fill drawn at random
// (and at each of its first steps: making the folder and recording it), or
// the fill fails part-way; afterwards the folder at the name is the whole
// copy with its original's modes, or gone, and nothing hidden is left.
// Then the same on the real WebDAV share of a loopback nginx that asks for
// a password, mounted through the desktop's bridge: a copy written there, or
// the start that fills the folder of a staged one, is killed when the server
// holds a number of its files drawn at random, and the next start is checked
// by the server's folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfer/recovery_guard.h"
#include "core/transfers/transfer_runner.h"
#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "testing/crash_loop.h"
#include "testing/folder_trash.h"
#include "testing/loopback_shares.h"
#include "testing/tree_contents.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

std::string path_at(int dir, const char* name) {
    char folder[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), folder, sizeof folder);
    if (length <= 0) return {};
    return std::string(folder, static_cast<std::size_t>(length)) + "/" + name;
}

// Refuses to rename a folder; each change made to the folder filled at
// `target` (or out of the staged one) is a step, and the `fail_at`-th file
// moved into it fails with EIO.
class FolderRenameRefusingOs final : public RealCoreOs {
public:
    FolderRenameRefusingOs(std::string target, Step step) : target_(std::move(target)), step_(std::move(step)) {}
    int fail_at = 0;

    core::FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                   bool no_replace) const override {
        struct stat st{};
        if (::fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return core::os_fail(EPERM);
        if (filling(to_dir, to)) {
            step_();
            if (++moved_ == fail_at) return core::os_fail(EIO);
        }
        return RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
    }
    core::FsResult<void> mkdir_at(int dir, const char* name, std::uint32_t mode) const override {
        if (filling(dir, name)) step_();
        return RealCoreOs::mkdir_at(dir, name, mode);
    }
    core::FsResult<void> unlink_at(int dir, const char* name, bool remove_folder) const override {
        if (filling(dir, name)) step_();
        return RealCoreOs::unlink_at(dir, name, remove_folder);
    }

private:
    bool filling(int dir, const char* name) const {
        const std::string path = path_at(dir, name);
        return path == target_ || path.starts_with(target_ + "/");
    }
    std::string target_;
    Step step_;
    mutable int moved_ = 0;
};

// The journal, each write of a record that names a fill a step.
class FillJournal final : public core::TransferJournal {
public:
    FillJournal(std::string root, Step step) : store_(std::move(root)), step_(std::move(step)) {}
    core::FsResult<void> write(const core::transfer_recovery::Record& record) const override {
        if (record.made_in_place) step_();
        return store_.write(record);
    }
    core::FsResult<void> remove(std::string_view id) const override { return store_.remove(id); }
    core::FsResult<void> write_objects(std::string_view id, const std::set<std::string>& objects) const override {
        return store_.write_objects(id, objects);
    }

private:
    core::JournalStore store_;
    Step step_;
};

// 10 folders of 10 folders of 10 files; the top folder read-only for all,
// the first inner folders its owner's alone.
void make_tree(const std::string& top, int width = 10, int files = 10) {
    for (int a = 0; a < width; ++a) {
        for (int b = 0; b < width; ++b) {
            const std::string folder = top + "/d" + std::to_string(a) + "/e" + std::to_string(b);
            stdfs::create_directories(folder);
            for (int c = 0; c < files; ++c)
                std::ofstream(folder + "/f" + std::to_string(c)) << "file " << a << b << c << std::string(c * 13, 'x');
        }
    }
    for (int a = 0; a < width; ++a) ::chmod((top + "/d" + std::to_string(a) + "/e0").c_str(), 0500);
    ::chmod(top.c_str(), 0555);
}

mode_t mode_of(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Whether the copy equals the original, the permission bits of every folder
// included.
bool same_tree_and_modes(const std::string& original, const std::string& copy) {
    RealCoreOs os;
    core::DiskFileSystem fs(os);
    auto same = fs.same_tree(original, copy);
    if (!same || !*same) return false;
    for (const auto& entry : stdfs::recursive_directory_iterator(original)) {
        const std::string relative = stdfs::relative(entry.path(), original).string();
        if (entry.is_directory() && mode_of(entry.path().string()) != mode_of(copy + "/" + relative)) return false;
    }
    return mode_of(original) == mode_of(copy);
}

void allow_removal(const std::string& top) {
    if (!stdfs::exists(top)) return;
    ::chmod(top.c_str(), 0755);
    for (const auto& entry : stdfs::recursive_directory_iterator(top))
        if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
}

class FillInPlaceCrash : public ::testing::Test {
protected:
    // Copies src/ftree into dest; `step` before each change of the fill.
    static core::TransferOutcome copy(const CrashRoot& root, const Step& step, int fail_at = 0) {
        FolderRenameRefusingOs os(root / "dest/ftree", step);
        os.fail_at = fail_at;
        core::DiskFileSystem fs(os);
        FolderTrash trash(root / "trash");
        auto journal = std::make_shared<FillJournal>(root / "journal", step);
        core::TransferOutcome outcome;
        core::TransferReport report;
        core::transfer_item(fs, trash, journal, std::nullopt, root / "src/ftree", root / "dest", std::nullopt, false,
                            core::ConflictChoice::None, outcome, report);
        return outcome;
    }

    static void prepare(const CrashRoot& root) {
        make_tree(root / "src/ftree");
        stdfs::create_directory(root / "dest");
        stdfs::create_directory(root / "trash");
    }

    // What a start finds after the run: the whole copy or none, no work
    // folder, no record, and the report says no more than that.
    static void check(const CrashRoot& root, const core::RecoveryReport& report) {
        const std::string target = root / "dest/ftree";
        if (stdfs::exists(target)) {
            EXPECT_TRUE(same_tree_and_modes(root / "src/ftree", target)) << "the folder at the name is the whole copy";
        }
        EXPECT_EQ(work_folders_in(root / "dest"), std::vector<std::string>{});
        EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
        EXPECT_TRUE(report.held.empty() && report.incomplete.empty())
            << core::recovery_report_text(report, core::UiLanguage::English).value_or("");
        const std::string text = core::recovery_report_text(report, core::UiLanguage::English).value_or("");
        if (!report.finished.empty()) {
            EXPECT_EQ(report.finished, std::vector<std::string>{target});
            EXPECT_EQ(text, "File transfers left unfinished by the previous run were found.\n1 item was finished: ftree");
        } else {
            EXPECT_EQ(text, "");
        }
        EXPECT_TRUE(same_tree_and_modes(root / "src/ftree", root / "src/ftree"));
        allow_removal(target);
        allow_removal(root / "src/ftree");
    }
};

TEST_F(FillInPlaceCrash, AFillKilledAtAnyMomentIsCompletedOrGoneAndNeverLooksLikeTheCopy) {
    const unsigned seed = std::random_device{}();
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    int kills = 0;
    int completed = 0;
    kill_at_steps({.prepare = prepare,
                   .run = [](const CrashRoot& root, const Step& step) { (void)copy(root, step); },
                   .check =
                       [&](const CrashRoot& root, const core::RecoveryReport& report) {
                           ++kills;
                           completed += stdfs::exists(root / "dest/ftree");
                           check(root, report);
                       }},
                  [&](int total) {
                      // Each of the first steps (the record of the folder
                      // about to be made, the folder, its identity), then
                      // moments drawn across the whole fill.
                      EXPECT_GT(total, 1000);
                      std::vector<int> steps = {1, 2, 3, 4};
                      std::mt19937 draw(seed);
                      for (int i = 0; i < 40; ++i) steps.push_back(std::uniform_int_distribution<int>(1, total)(draw));
                      return steps;
                  });
    std::cout << "fill kills: " << kills << ", the whole copy at its name after " << completed << "\n";
}

// A fill that fails part-way (the destination refuses a file) takes back the
// folder it made: the copy fails and leaves nothing at the name or hidden.
TEST_F(FillInPlaceCrash, AFillThatFailsPartWayLeavesNothingAtTheName) {
    for (const int fail_at : {1, 500, 1000}) {
        SCOPED_TRACE("failed at file " + std::to_string(fail_at));
        CrashRoot root;
        prepare(root);
        const core::TransferOutcome outcome = copy(root, [] {}, fail_at);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_FALSE(stdfs::exists(root / "dest/ftree"));
        RealCoreOs os;
        core::DiskFileSystem fs(os);
        check(root, core::recover_interrupted_transfers(fs, core::JournalStore(root / "journal"),
                                                        core::AllowAllPaths{}));
    }
}

// On the real WebDAV share, `trials` times: `before` readies a run, a forked
// start does `run` and is killed once the server holds a number of the
// tree's files drawn at random up to `files`, and the start after it (with
// the desktop's session begun anew) leaves on the server the whole copy or
// none, and nothing hidden.
void kill_while_it_writes_on_webdav(std::size_t files, const std::function<void(const std::string& source)>& make,
                                    const std::function<void(const LoopbackShare&, const std::string& source,
                                                             const std::string& journal)>& before,
                                    const std::function<void(const LoopbackShare&, const std::string& source,
                                                             const std::string& journal)>& run) {
    CrashRoot root;
    LoopbackShares shares(root / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const LoopbackShare dav = shares.dav();
    const auto mounted = run_child({"gio", "mount", dav.address}, {.input = shares.gio_answers()});
    ASSERT_EQ(mounted.exit_code, 0) << mounted.out << mounted.err;
    ASSERT_TRUE(eventually([&] { return shares.mounted(dav); }));
    const std::string source = root / "src/ftree";
    make(source);
    ::chmod(source.c_str(), 0755);
    RealCoreOs os;
    core::DiskFileSystem disk(os);
    const std::string journal = root / "journal";
    const int trials = 5;
    const unsigned seed = std::random_device{}();
    std::mt19937 draw(seed);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    int completed = 0;
    int unreached = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const std::size_t kill_at = std::uniform_int_distribution<std::size_t>(0, files)(draw);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed at " + std::to_string(kill_at) + " files, seed " +
                     std::to_string(seed));
        ASSERT_NO_FATAL_FAILURE(before(dav, source, journal));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            run(dav, source, journal);
            ::_exit(0);
        }
        const bool reached = eventually([&] {
            int status = 0;
            return files_in_tree(dav.served / "ftree") >= kill_at || ::waitpid(child, &status, WNOHANG) == child;
        });
        const std::string waiting = read_file("/proc/" + std::to_string(child) + "/syscall") + " " +
                                    std::to_string(files_in_tree(dav.served / "ftree"));
        ::kill(child, SIGKILL);
        // The next start comes with a new session of the desktop, whose
        // bridge is signed in to anew: a bridge whose client was killed in
        // the middle of a request may answer nothing more.
        ASSERT_EQ(shares.restart_bridge(), "");
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (!reached) {
            ++unreached;
            std::cout << "the run stopped short of " << kill_at << " files, in " << waiting << " files\n";
        }
        const auto again = run_child({"gio", "mount", dav.address}, {.input = shares.gio_answers()});
        ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
        ASSERT_TRUE(eventually([&] { return shares.mounted(dav); }));

        // The start after it.
        const auto report = core::recover_interrupted_transfers(disk, core::JournalStore(journal), core::AllowAllPaths{});
        const std::string text = core::recovery_report_text(report, core::UiLanguage::English).value_or("");
        EXPECT_TRUE(report.held.empty() && report.incomplete.empty()) << text;
        if (stdfs::exists(dav.served / "ftree")) {
            ++completed;
            EXPECT_EQ(tree_contents(dav.served / "ftree"), tree_contents(source)) << "the server holds the whole copy";
        }
        EXPECT_TRUE(text.empty() || text == "File transfers left unfinished by the previous run were found.\n"
                                            "1 item was finished: ftree")
            << text;
        EXPECT_FALSE(holds_work_folder(dav.served)) << "nothing hidden stays on the server";
        EXPECT_EQ(core::JournalStore(journal).load_records().records.size(), 0u);
        if (::testing::Test::HasFailure()) return;
        stdfs::remove_all(dav.served / "ftree");
        ASSERT_TRUE(eventually([&] { return !stdfs::exists(dav.mounted / "ftree"); }));
    }
    std::cout << "WebDAV kills: " << trials << ", whole copy on the server after " << completed
              << ", the run stopped short of its kill in " << unreached << "\n";
}

// A copy onto the share is written at its place straight from the original:
// killed at any moment of a tree of 1,000 files, the next start takes away
// what the kill left unchecked, or keeps the copy the journal vouched for.
TEST(FillInPlaceOnAShare, ACopyWrittenOnWebDavKilledAtARandomMomentLeavesTheWholeCopyOrNoneOnTheServer) {
    kill_while_it_writes_on_webdav(
        1000, [](const std::string& source) { make_tree(source); },
        [](const LoopbackShare&, const std::string&, const std::string&) {},
        [](const LoopbackShare& dav, const std::string& source, const std::string& journal) {
            RealCoreOs os;
            core::DiskFileSystem fs(os);
            FolderTrash trash(journal + "-trash");
            core::TransferOutcome outcome;
            core::TransferReport report;
            core::transfer_item(fs, trash, std::make_shared<core::JournalStore>(journal), std::nullopt, source,
                                dav.mounted.string(), std::nullopt, false, core::ConflictChoice::None, outcome, report);
        });
}

// A copy an earlier run staged and verified on the share, and whose start is
// killed while it fills the folder at the name from the stage. That fill
// moves file by file, and the bridge stops answering after about 30 moves
// (the run itself writes at the place instead): 24 files.
TEST(FillInPlaceOnAShare, AStartKilledWhileItFillsAFolderOnWebDavLeavesTheWholeCopyOrNoneOnTheServer) {
    kill_while_it_writes_on_webdav(
        24, [](const std::string& source) { make_tree(source, 2, 6); },
        [](const LoopbackShare& dav, const std::string& source, const std::string& journal) {
            RealCoreOs os;
            core::DiskFileSystem disk(os);
            auto writer = std::make_shared<core::JournalStore>(journal);
            auto guard = core::RecoveryGuard::begin(disk, writer, source, dav.mounted.string(), "ftree", false,
                                                    core::transfer_recovery::SourceItem{*disk.fingerprint(source),
                                                                                        *disk.identity(source)});
            ASSERT_TRUE(guard) << guard.error().display_text();
            const auto staged = run_child({"cp", "-r", source, guard->staged_path()});
            ASSERT_EQ(staged.exit_code, 0) << staged.err;
            ASSERT_TRUE(guard->record_payload());
        },
        [](const LoopbackShare&, const std::string&, const std::string& journal) {
            RealCoreOs os;
            core::DiskFileSystem disk(os);
            (void)core::recover_interrupted_transfers(disk, core::JournalStore(journal), core::AllowAllPaths{});
        });
}

} // namespace
} // namespace vorna::testing

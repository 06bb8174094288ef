// The recovery journal as a transfer drives it, over the real file system,
// including a writer killed with SIGKILL between its steps.
#include "core/transfer/recovery_guard.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;
using transfer_recovery::Record;
using transfer_recovery::SourceItem;

class RecoveryGuardTest : public vorna::testing::TempFolderTest {
protected:
    std::string source = temp.write_file("source/a.txt", "content").string();
    std::string destination = temp.make_folder("dest").string();
    std::string root = (temp / "journal").string();
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};
    std::shared_ptr<JournalStore> journal = std::make_shared<JournalStore>(root);

    FsResult<RecoveryGuard> begin(std::string_view target = "a.txt", bool moving = false) {
        return RecoveryGuard::begin(disk, journal, source, destination, target, moving,
                                    SourceItem{*disk.fingerprint(source), *disk.identity(source)});
    }
    // The staged copy, as the transfer makes it.
    void stage(const RecoveryGuard& guard) const {
        auto copied = disk.copy_tree(source, guard.staged_path(), guard.copy_flush());
        ASSERT_TRUE(copied) << copied.error().display_text();
    }
    // The single record on disk.
    Record stored() const {
        auto loaded = journal->load_records();
        EXPECT_EQ(loaded.invalid, 0u);
        EXPECT_EQ(loaded.records.size(), 1u);
        return loaded.records.empty() ? Record{} : loaded.records[0];
    }
};

TEST_F(RecoveryGuardTest, RecordFollowsTheStagesAndGoesOncePublished) {
    std::string work;
    {
        auto guard = begin("a.txt", true);
        ASSERT_TRUE(guard) << guard.error().display_text();
        work = guard->work_folder_path();
        EXPECT_EQ(stdfs::path(work).parent_path(), destination);
        Record record = stored();
        EXPECT_EQ(record.id, guard->record().id);
        EXPECT_EQ(record.stage_name, ".vorna-work-" + record.id);
        EXPECT_EQ(record.folder, destination);
        EXPECT_EQ(record.source, source);
        EXPECT_TRUE(record.moving);
        EXPECT_EQ(record.stage_id, *disk.identity(work));
        EXPECT_EQ(record.run, journal->session());
        EXPECT_EQ(record.source_item->object, *disk.identity(source));
        EXPECT_FALSE(record.payload);

        stage(*guard);
        ASSERT_TRUE(guard->record_payload());
        EXPECT_EQ(stored().payload, *disk.fingerprint(guard->staged_path()));
        ASSERT_TRUE(disk.rename(guard->staged_path(), destination + "/a.txt"));
        guard->set_published();
        guard->mark_access();
        EXPECT_TRUE(stored().access);
        ASSERT_TRUE(journal->write_objects(record.id, {"x"}));
    }
    EXPECT_TRUE(journal->load_records().records.empty());
    EXPECT_EQ(std::distance(stdfs::directory_iterator(root), stdfs::directory_iterator()), 1) << "only the lock file";
    EXPECT_FALSE(stdfs::exists(work));
    EXPECT_EQ(vorna::testing::read_file(temp / "dest" / "a.txt"), "content");
}

TEST_F(RecoveryGuardTest, UnpublishedTransferLeavesRecordAndWorkFolderForRecovery) {
    temp.write_file("tree/sub/file", "x");
    source = (temp / "tree").string();
    std::string work;
    {
        auto guard = begin("tree");
        ASSERT_TRUE(guard);
        work = guard->work_folder_path();
        stage(*guard);
        stdfs::create_symlink("missing", stdfs::path(guard->staged_path()) / "link"); // synced with its folder
        ASSERT_TRUE(guard->record_payload());
        guard->abandon();
    }
    const Record record = stored();
    EXPECT_TRUE(record.abandoned);
    EXPECT_EQ(record.payload, *disk.fingerprint(work + "/tree"));
    EXPECT_EQ(vorna::testing::read_file(stdfs::path(work) / "tree" / "sub" / "file"), "x");

    // Nothing staged under the target name: the payload cannot be taken.
    auto empty = begin("other");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->record_payload().error().kind, ErrorKind::NotFound);
}

TEST_F(RecoveryGuardTest, RefusedRecordsLeaveNoWorkFolderBehind) {
    auto refused = begin("a/b");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text_row, text::path_without_recovery_record);

    // The journal cannot be written: a file stands where its folder should be.
    temp.write_file("journal", "");
    auto unwritable = begin();
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().kind, ErrorKind::NotADirectory);
    EXPECT_TRUE(stdfs::is_empty(destination));

    // Without a journal the work folder is made and nothing is recorded.
    auto unrecorded = RecoveryGuard::begin(disk, nullptr, source, destination, "a/b", false, std::nullopt);
    ASSERT_TRUE(unrecorded);
    EXPECT_TRUE(stdfs::is_directory(unrecorded->work_folder_path()));
    EXPECT_EQ(unrecorded->staged_path(), unrecorded->work_folder_path() + "/a/b");
}

TEST_F(RecoveryGuardTest, RelativePathsAreRecordedAbsolute) {
    const auto previous = stdfs::current_path();
    stdfs::current_path(temp.path());
    source = "./source/../source/a.txt";
    destination = "dest/./";
    auto guard = begin();
    stdfs::current_path(previous);
    ASSERT_TRUE(guard) << guard.error().display_text();
    EXPECT_EQ(stored().source, (temp / "source/../source/a.txt").string());
    EXPECT_EQ(stored().folder, (temp / "dest").string());
}

// A writer that runs the stages of one transfer, reporting each on a pipe and
// waiting for the next go, so that the test can kill it between any two.
class Writer {
public:
    Writer(const std::function<void(int stage)>& stages, int stage_count) {
        int report[2], go[2];
        EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (int stage = 0; stage < stage_count; ++stage) {
                char next = 0;
                if (stage > 0 && ::read(go[0], &next, 1) != 1) ::_exit(2);
                stages(stage);
                const char done = static_cast<char>('0' + stage);
                (void)!::write(report[1], &done, 1);
            }
            for (;;) ::pause();
        }
        ::close(report[1]);
        ::close(go[0]);
        report_ = report[0];
        go_ = go[1];
    }
    ~Writer() {
        kill();
        ::close(report_);
        ::close(go_);
    }
    // Waits until the writer reports a stage as done; -1 when it died.
    int wait_stage() {
        char done = 0;
        return ::read(report_, &done, 1) == 1 ? done - '0' : -1;
    }
    void next() { (void)!::write(go_, "g", 1); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int report_ = -1, go_ = -1;
};

TEST_F(RecoveryGuardTest, WriterKilledBetweenStepsLeavesARecordOfHowFarItGot) {
    // Stages: 0 begin, 1 staged and payload recorded, 2 published, 3 access applied.
    struct Expected {
        bool payload;
        bool access;
        bool published; // the copy is at its final name
    };
    const Expected expected[] = {{false, false, false}, {true, false, false}, {true, false, true}, {true, true, true}};
    for (int kill_after = 0; kill_after < 4; ++kill_after) {
        SCOPED_TRACE(kill_after);
        stdfs::remove_all(root);
        for (const auto& entry : stdfs::directory_iterator(destination)) stdfs::remove_all(entry.path());

        std::optional<RecoveryGuard> guard;
        Writer writer(
            [&](int stage) {
                switch (stage) {
                case 0: {
                    auto begun = begin("a.txt", true);
                    if (!begun) ::_exit(1);
                    guard.emplace(std::move(*begun));
                    break;
                }
                case 1:
                    if (!disk.copy_tree(source, guard->staged_path(), guard->copy_flush())) ::_exit(3);
                    if (!guard->record_payload()) ::_exit(4);
                    break;
                case 2:
                    if (!disk.rename(guard->staged_path(), destination + "/a.txt")) ::_exit(5);
                    guard->set_published();
                    break;
                case 3: guard->mark_access(); break;
                }
            },
            4);
        for (int stage = 0; stage < kill_after; ++stage) {
            ASSERT_EQ(writer.wait_stage(), stage);
            writer.next();
        }
        ASSERT_EQ(writer.wait_stage(), kill_after);
        LoadedRecords while_alive = journal->load_records();
        ASSERT_EQ(while_alive.records.size(), 1u);
        EXPECT_FALSE(probe_run_lock(root, while_alive.records[0].run).free) << "the writer still runs";
        writer.kill();

        const Record record = stored();
        const Expected& want = expected[kill_after];
        EXPECT_EQ(record.payload.has_value(), want.payload);
        EXPECT_EQ(record.access, want.access);
        EXPECT_FALSE(record.abandoned);
        EXPECT_TRUE(record.moving);
        EXPECT_EQ(stdfs::exists(temp / "dest" / "a.txt"), want.published);
        EXPECT_TRUE(stdfs::is_directory(stdfs::path(destination) / record.stage_name));
        if (want.payload && !want.published) {
            EXPECT_EQ(record.payload, *disk.fingerprint(destination + "/" + record.stage_name + "/a.txt"));
        }
        const RunLockProbe probe = probe_run_lock(root, record.run);
        EXPECT_TRUE(probe.free) << "the killed writer's lock went with it";
        EXPECT_FALSE(stdfs::exists(stdfs::path(root) / (record.id + ".tmp")));
    }
}

} // namespace
} // namespace vorna::core

#include "core/transfer/journal_store.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using transfer_recovery::Record;

Record record_for(std::string id) {
    Record r;
    r.id = id;
    r.source = "/src/a.txt";
    r.folder = "/dest";
    r.stage_name = ".vorna-work-" + id;
    r.target_name = "a.txt";
    return r;
}

// Another process that holds an exclusive flock on a file until it is killed.
class LockHolder {
public:
    explicit LockHolder(const fs::path& file) {
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 'n';
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(ready[0]);
    }
    ~LockHolder() { kill(); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class JournalStoreTest : public vorna::testing::TempFolderTest {
protected:
    fs::path root = temp / "data" / "explorer" / "transfer-recovery";
    JournalStore store{root.string()};
};

TEST_F(JournalStoreTest, WritesRecordsDurablyUnderItsRunAndReadsThemBack) {
    EXPECT_EQ(transfer_recovery_folder((temp / "data").string()), root.string());
    EXPECT_EQ(store.session().size(), 32u);
    EXPECT_FALSE(fs::exists(root)) << "a new store touches nothing";

    Record first = record_for("ab01");
    first.run = "ignored";
    first.payload = "File:1:2:3";
    ASSERT_TRUE(store.write(first));
    ASSERT_TRUE(store.write(record_for("0a")));
    EXPECT_TRUE(store.holds_run_lock());
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(root / (store.session() + ".lock")));
    EXPECT_FALSE(fs::exists(root / "ab01.tmp"));

    LoadedRecords loaded = store.load_records();
    EXPECT_EQ(loaded.invalid, 0u);
    ASSERT_EQ(loaded.records.size(), 2u);
    EXPECT_EQ(loaded.records[0].id, "0a"); // byte order of the file names
    first.run = store.session();
    EXPECT_EQ(loaded.records[1], first);

    // Rewriting replaces the record in place.
    first.abandoned = true;
    ASSERT_TRUE(store.write(first));
    EXPECT_TRUE(store.load_records().records[1].abandoned);

    ASSERT_TRUE(store.write_objects("ab01", {"b", "a\xc3\xa9", "a", "ab"}));
    EXPECT_EQ(vorna::testing::read_file(root / "ab01.objects"), R"(["a","ab","a)" "\xc3\xa9" R"(","b"])");
    ASSERT_TRUE(store.write_objects("0a", {}));
    EXPECT_EQ(vorna::testing::read_file(root / "0a.objects"), "[]");

    ASSERT_TRUE(store.remove("ab01"));
    EXPECT_FALSE(fs::exists(root / "ab01.json"));
    EXPECT_FALSE(fs::exists(root / "ab01.objects"));
    EXPECT_TRUE(store.remove("ab01")) << "files already gone are no error";
    EXPECT_EQ(store.load_records().records.size(), 1u);
}

TEST_F(JournalStoreTest, IdsNeverNameFilesOutsideTheFolder) {
    Record escaping = record_for("ab");
    escaping.id = "../ab";
    EXPECT_EQ(store.write(escaping).error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(store.remove("../x").error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(store.write_objects("", {}).error().kind, ErrorKind::InvalidInput);
    EXPECT_FALSE(fs::exists(temp / "data" / "explorer" / "ab.json"));
}

TEST_F(JournalStoreTest, CountsUntrustedRecordFilesAndIgnoresOtherFiles) {
    ASSERT_TRUE(store.write(record_for("aa")));
    auto text_of = [](const Record& record) { return *transfer_recovery::record_text(record); };
    // Untrusted: another id than the name, version 2, too big, unparsable, dangling link, a folder.
    temp.write_file("data/explorer/transfer-recovery/abc.json", text_of(record_for("abd")));
    Record version_2 = record_for("bb");
    version_2.version = 2;
    temp.write_file("data/explorer/transfer-recovery/bb.json", text_of(version_2));
    std::string huge = text_of(record_for("cc"));
    huge.append(max_record_file_size - huge.size(), ' ');
    temp.write_file("data/explorer/transfer-recovery/cc.json", huge);
    temp.write_file("data/explorer/transfer-recovery/dd.json", "{");
    fs::create_symlink("missing.json", root / "ee.json");
    fs::create_directory(root / "ef.json");
    // Read like the record it leads to.
    temp.write_file("elsewhere/ff.json", text_of(record_for("ff")));
    fs::create_symlink(temp / "elsewhere" / "ff.json", root / "ff.json");
    // Not records at all.
    for (const char* name : {"aa.tmp", "x.lock", "aa.objects", ".json", "aa.json.tmp", "aa.JSON"})
        temp.write_file(std::string("data/explorer/transfer-recovery/") + name, "garbage");

    LoadedRecords loaded = store.load_records();
    EXPECT_EQ(loaded.invalid, 6u);
    ASSERT_EQ(loaded.records.size(), 2u);
    EXPECT_EQ(loaded.records[0].id, "aa");
    EXPECT_EQ(loaded.records[1].id, "ff");

    // One byte under the limit is read.
    huge.pop_back();
    temp.write_file("data/explorer/transfer-recovery/cc.json", huge);
    EXPECT_EQ(store.load_records().invalid, 5u);

    EXPECT_EQ(JournalStore((temp / "missing").string()).load_records().records.size(), 0u);
}

TEST_F(JournalStoreTest, RunLockTellsLiveWritersFromEndedOnes) {
    fs::create_directories(root);
    {
        LockHolder other(root / (store.session() + ".lock"));
        auto refused = store.write(record_for("ab"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text_row, text::run_lock_taken);
        EXPECT_FALSE(fs::exists(root / "ab.json"));
        EXPECT_FALSE(probe_run_lock(root.string(), store.session()).free);
    }
    // The holder was killed: its lock went with it.
    ASSERT_TRUE(store.write(record_for("ab")));

    const std::string first_session = store.session();
    EXPECT_FALSE(probe_run_lock(root.string(), first_session).free) << "this process still runs";
    const auto gone = probe_run_lock(root.string(), "0123");
    EXPECT_TRUE(gone.free) << "no lock file: the writer has ended";
    EXPECT_FALSE(gone.lock.valid());

    // Copies of a store share its lock; it is released with the last one.
    {
        JournalStore copy = store;
        store = JournalStore(root.string());
        EXPECT_FALSE(probe_run_lock(root.string(), first_session).free);
    }
    // Its record is still there, so its lock file stays for the prober to hold.
    const auto ended = probe_run_lock(root.string(), store.load_records().records[0].run);
    EXPECT_TRUE(ended.free);
    EXPECT_TRUE(ended.lock.valid()) << "the prober now holds the lock";
    EXPECT_FALSE(probe_run_lock(root.string(), first_session).free);
}

TEST_F(JournalStoreTest, ARunThatEndsWithoutRecordsTakesItsLockFileAlong) {
    std::string session;
    {
        JournalStore run(root.string());
        session = run.session();
        ASSERT_TRUE(run.write(record_for("ab")));
        ASSERT_TRUE(run.write(record_for("cd")));
        ASSERT_TRUE(run.remove("ab"));
        ASSERT_TRUE(run.remove("cd"));
        EXPECT_TRUE(fs::exists(root / (session + ".lock")));
    }
    EXPECT_FALSE(fs::exists(root / (session + ".lock")));
    EXPECT_TRUE(probe_run_lock(root.string(), session).free);
}

TEST_F(JournalStoreTest, LockFilesNeverFollowAPlantedLink) {
    fs::create_directories(root);
    const auto target = root.parent_path() / "elsewhere";
    fs::create_symlink(target, root / (store.session() + ".lock"));
    auto refused = store.write(record_for("ab"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ELOOP);
    EXPECT_FALSE(fs::exists(target)) << "no file made where the link pointed";
    EXPECT_FALSE(fs::exists(root / "ab.json"));

    fs::create_symlink(target, root / "0def.lock");
    EXPECT_FALSE(probe_run_lock(root.string(), "0def").free) << "a link is not taken for an ended run's lock";
    EXPECT_FALSE(fs::exists(target));
}

// A store made from an opened folder keeps to that folder: a folder swapped
// in at its path later is never read or written, and a link in its place is
// refused when opening.
TEST_F(JournalStoreTest, AStoreOfAnOpenedFolderKeepsToItWhenItsPathIsSwapped) {
    fs::create_directories(root);
    fs::create_directories(temp / "elsewhere");
    auto folder = open_journal_folder(root.string());
    ASSERT_TRUE(folder);
    const std::string session = [&] {
        JournalStore opened = JournalStore::at_folder(std::move(*folder));
        fs::rename(root, temp / "moved");
        fs::create_directory_symlink(temp / "elsewhere", root);
        EXPECT_TRUE(opened.write(record_for("ab01")));
        EXPECT_TRUE(opened.write_objects("ab01", {"a"}));
        EXPECT_EQ(opened.load_records().records.size(), 1u);
        return opened.session();
    }();
    EXPECT_TRUE(fs::exists(temp / "moved/ab01.json"));
    EXPECT_TRUE(fs::exists(temp / "moved/ab01.objects"));
    EXPECT_TRUE(fs::exists(temp / "moved" / (session + ".lock"))) << "its record is left, so is its lock file";
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));

    EXPECT_FALSE(open_journal_folder(root.string()));
}

} // namespace
} // namespace vorna::core

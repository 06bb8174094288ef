#include "core/store/json_store.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/json/json_record.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core::json_store_test {

namespace json = vorna::core::json;
using vorna::testing::read_file;
using vorna::testing::TempFolderTest;
using vorna::testing::ends_well_in_forked_child;

struct Shelf {
    std::vector<std::filesystem::path> files;
    std::uint32_t limit = 10;
};

inline auto json_form(json::Of<Shelf>) {
    return json::record<Shelf>("struct Shelf",
                               json::field("files", &Shelf::files, json::record_default),
                               json::field("limit", &Shelf::limit, 10));
}

namespace {

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

using JsonStore = TempFolderTest;

TEST_F(JsonStore, LoadGivesNothingForAMissingFileAndErrorsForBadOnes) {
    auto missing = load_json_file<Shelf>(temp / "shelf.json");
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());

    struct Case {
        std::string content;
        std::string error;
    };
    const Case cases[] = {
        {" \n ", "EOF while parsing a value at line 2 column 1"},
        {"null", "invalid type: null, expected struct Shelf at line 1 column 1"},
        {"{\"limit\": 1}\n{}", "trailing characters at line 2 column 1"},
        {"{\"limit\": 1, \"limit\": 2}", "duplicate field `limit` at line 1 column 14"},
    };
    for (const auto& c : cases) {
        auto path = temp.write_file("bad.json", c.content);
        auto loaded = load_json_file<Shelf>(path);
        ASSERT_FALSE(loaded.has_value()) << c.content;
        EXPECT_EQ(loaded.error().kind, ErrorKind::Other);
        EXPECT_EQ(loaded.error().display_text(), c.error);
    }

    auto folder = load_json_file<Shelf>(temp.make_folder("a-folder.json"));
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), StoreError::os(EISDIR));
    EXPECT_EQ(folder.error().display_text(), "Is a directory (os error 21)");

    auto loaded = load_json_file<Shelf>(temp.write_file("shelf.json", R"({"files": ["/a"], "unknown": 1})"));
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ((*loaded)->files, std::vector<std::filesystem::path>{"/a"});
    EXPECT_EQ((*loaded)->limit, 10u);
}

TEST_F(JsonStore, WriteMakesTheFoldersAndLeavesOnlyTheStore) {
    auto path = temp / "data" / "explorer" / "shelf.json";
    ASSERT_TRUE(write_json_file_atomic(path, Shelf{.files = {"/x/\"q\"", "/y/한"}, .limit = 3}).has_value());
    EXPECT_EQ(read_file(path), "{\n  \"files\": [\n    \"/x/\\\"q\\\"\",\n    \"/y/한\"\n  ],\n  \"limit\": 3\n}");

    ASSERT_TRUE(write_json_file_atomic(path, Shelf{}).has_value());
    EXPECT_EQ(read_file(path), "{\n  \"files\": [],\n  \"limit\": 10\n}");
    EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"shelf.json"});
}

TEST_F(JsonStore, WriteWithoutAParentFolderFails) {
    for (const char* path : {"/", "", "///"}) {
        auto written = write_json_file_atomic(path, Shelf{});
        ASSERT_FALSE(written.has_value()) << path;
        EXPECT_EQ(written.error(), text_error(ErrorKind::Other, text::store_folder_missing));
        auto locked = lock_json_file(path);
        ASSERT_FALSE(locked.has_value());
        EXPECT_EQ(locked.error().display_text(), "저장 폴더가 없음");
    }
    auto with_nul = write_json_file_atomic(temp.path().native() + std::string("/a\0b/shelf.json", 15), Shelf{});
    ASSERT_FALSE(with_nul.has_value());
    EXPECT_EQ(with_nul.error(),
              text_error(ErrorKind::InvalidInput, text::path_has_nul));
    EXPECT_TRUE(names_in(temp.path()).empty());
}

TEST_F(JsonStore, FailedWritesKeepTheOldStoreWholeAndLeaveNoTemporary) {
    // The rename fails: the store path is a folder (with content of its own).
    auto folder_store = temp.make_folder("explorer/busy.json");
    temp.write_file("explorer/busy.json/inside", "kept");
    auto renamed = write_json_file_atomic(folder_store, Shelf{});
    ASSERT_FALSE(renamed.has_value());
    EXPECT_EQ(renamed.error(), StoreError::os(EISDIR));
    EXPECT_EQ(read_file(folder_store / "inside"), "kept");
    EXPECT_EQ(names_in(temp / "explorer"), std::vector<std::string>{"busy.json"});

    // The record cannot be written: nothing on disk changes.
    auto path = temp / "explorer" / "shelf.json";
    ASSERT_TRUE(write_json_file_atomic(path, Shelf{.files = {"/old"}}).has_value());
    auto before = read_file(path);
    auto bad = write_json_file_atomic(path, Shelf{.files = {"/bad/\xff"}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().display_text(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(names_in(temp / "explorer"), (std::vector<std::string>{"busy.json", "shelf.json"}));
}

TEST_F(JsonStore, AWriteCutShortByTheFileSizeLimitLeavesNoTemporary) {
    auto path = temp / "shelf.json";
    ASSERT_TRUE(write_json_file_atomic(path, Shelf{.files = {"/old"}}).has_value());
    auto before = read_file(path);
    // In a child, so the lowered limit cannot reach the rest of the tests.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{.rlim_cur = 16, .rlim_max = 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        Shelf big{.files = std::vector<std::filesystem::path>(100, "/a/rather/long/path/name")};
        _exit(write_json_file_atomic(path, big).has_value() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"shelf.json"});
}

TEST_F(JsonStore, LockFileLiesBesideTheStoreAndStays) {
    auto store = temp / "explorer" / "index-settings.json";
    {
        auto guard = lock_json_file(store);
        ASSERT_TRUE(guard.has_value());
        // Another store in the same folder locks on its own.
        EXPECT_TRUE(lock_json_file_within(temp / "explorer" / "saved-workspaces.json", std::chrono::nanoseconds(0)));
        // A second holder in the same process is refused.
        auto second = lock_json_file_within(store, std::chrono::milliseconds(60));
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error(), text_error(ErrorKind::Other, text::store_busy));
    }
    EXPECT_TRUE(lock_json_file_within(store, std::chrono::nanoseconds(0)).has_value());
    EXPECT_EQ(names_in(temp / "explorer"),
              (std::vector<std::string>{".index-settings.json.lock", ".saved-workspaces.json.lock"}));
    EXPECT_EQ(read_file(temp / "explorer" / ".index-settings.json.lock"), "");
}

TEST_F(JsonStore, OnlyRegularFilesOfBoundedSizeAreReadAndNothingWaits) {
    auto fifo = temp / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto zero = temp / "zero.json";
    std::filesystem::create_symlink("/dev/zero", zero);
    auto huge = temp / "huge.json";
    { std::ofstream{huge}; }
    std::filesystem::resize_file(huge, max_store_file_size + 1); // sparse: costs no disk
    auto linked = temp / "linked.json";
    std::filesystem::create_symlink(temp.write_file("real.json", R"({"limit": 4})"), linked);

    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    const Case refused[] = {
        {fifo, "일반 파일이 아닙니다."},
        {zero, "일반 파일이 아닙니다."},
        {huge, "파일이 너무 큽니다."},
    };
    for (const Case& c : refused) {
        EXPECT_TRUE(ends_well_in_forked_child([&] {
            auto loaded = load_json_file<Shelf>(c.path);
            return !loaded && loaded.error().display_text() == c.error;
        })) << c.path;
    }
    // A link to a regular file is a store kept elsewhere: it is read.
    auto loaded = load_json_file<Shelf>(linked);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->limit, 4u);
}

TEST_F(JsonStore, WritesNeverWriteThroughAnythingPlantedAtATemporaryName) {
    auto victim = temp.write_file("elsewhere/victim", "precious");
    auto path = temp / "shelf.json";
    const std::string pid = std::to_string(::getpid());
    // The former fixed name, and the first names of this process's own series.
    std::vector<std::string> planted = {".shelf.json." + pid + ".tmp"};
    for (int n = 0; n < 40; ++n) planted.push_back(".shelf.json." + pid + "." + std::to_string(n) + ".tmp");
    for (const auto& name : planted) std::filesystem::create_hard_link(victim, temp / name);
    std::filesystem::create_symlink(victim, temp / ("." + std::string("shelf.json.") + pid + ".40.tmp"));

    ASSERT_TRUE(write_json_file_atomic(path, Shelf{.files = {"/new"}}).has_value());
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(std::filesystem::hard_link_count(victim), planted.size() + 1) << "every planted link is still there";
    auto loaded = load_json_file<Shelf>(path);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->files, std::vector<std::filesystem::path>{"/new"});
}

TEST_F(JsonStore, WritesAtOnceFromManyThreadsEachPublishAWholeDocument) {
    auto path = temp / "explorer" / "shelf.json";
    std::atomic<bool> done{false};
    std::atomic<int> failed_writes{0};
    std::atomic<int> unreadable{0};
    std::thread reader([&] {
        while (!done) {
            auto loaded = load_json_file<Shelf>(path);
            if (!loaded) ++unreadable;
        }
    });
    std::vector<std::thread> writers;
    for (std::uint32_t t = 0; t < 8; ++t) {
        writers.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < 40; ++i) {
                // Lengths differ between threads, so a mix of two documents cannot read back.
                Shelf shelf{.files = std::vector<std::filesystem::path>(t + 1, "/thread/" + std::to_string(t)),
                            .limit = i};
                if (!write_json_file_atomic(path, shelf)) ++failed_writes;
            }
        });
    }
    for (auto& writer : writers) writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(failed_writes, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_TRUE(load_json_file<Shelf>(path).has_value());
    EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"shelf.json"}) << "no temporary is left";
}

TEST_F(JsonStore, LockFilesNeverFollowAPlantedLink) {
    auto target = temp / "elsewhere" / "made-by-lock";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(target, temp / ".shelf.json.lock");
    auto locked = lock_json_file_within(temp / "shelf.json", std::chrono::nanoseconds(0));
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), StoreError::os(ELOOP));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(JsonStore, LockKeepsThreadsApartAndLetsTheNextOneIn) {
    auto store = temp / "counter.json";
    int inside = 0;
    int most_inside = 0;
    int rounds = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                auto guard = lock_json_file(store);
                ASSERT_TRUE(guard.has_value());
                // Plain ints: only the lock keeps these consistent (and the sanitiser quiet).
                most_inside = std::max(most_inside, ++inside);
                ++rounds;
                --inside;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most_inside, 1);
    EXPECT_EQ(rounds, 150);
}

// Whether a request for the flock of this file waits in the kernel's queue.
bool someone_queues_for(const std::filesystem::path& file) {
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0) return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

// Another thread or process that asks for a store's lock (with the usual
// limit), reports whether it got it, and holds it until told to let go.
class LockWaiter {
public:
    LockWaiter(const std::filesystem::path& store, bool own_process) {
        if (::pipe(report_) != 0 || ::pipe(let_go_) != 0) throw std::runtime_error("no pipe");
        auto body = [store, report = report_[1], let_go = let_go_[0]] {
            auto guard = lock_json_file(store);
            const char got = guard ? 1 : 0;
            (void)!::write(report, &got, 1);
            char ignored = 0;
            (void)!::read(let_go, &ignored, 1); // ends when the other end is closed
        };
        if (!own_process) {
            thread_ = std::thread(body);
            return;
        }
        process_ = ::fork();
        if (process_ == 0) {
            ::close(let_go_[1]); // else its own copy keeps the pipe open
            body();
            ::_exit(0);
        }
    }
    LockWaiter(const LockWaiter&) = delete;
    LockWaiter& operator=(const LockWaiter&) = delete;
    ~LockWaiter() {
        let_go();
        if (thread_.joinable()) thread_.join();
        if (process_ > 0) ::waitpid(process_, nullptr, 0);
        for (int fd : {report_[0], report_[1], let_go_[0]}) ::close(fd);
    }

    // Waits until it queues for the lock file in the kernel; false when it
    // reported before it ever did.
    bool queues_for(const std::filesystem::path& lock_file) {
        pollfd reported{.fd = report_[0], .events = POLLIN, .revents = 0};
        while (!someone_queues_for(lock_file))
            if (::poll(&reported, 1, 1) > 0) return false;
        return true;
    }
    bool got_lock() {
        char got = 0;
        return ::read(report_[0], &got, 1) == 1 && got == 1;
    }
    void let_go() {
        if (let_go_[1] >= 0) ::close(std::exchange(let_go_[1], -1));
    }

private:
    int report_[2] = {-1, -1};
    int let_go_[2] = {-1, -1};
    std::thread thread_;
    pid_t process_ = -1;
};

TEST_F(JsonStore, AWaiterIsLetInBeforeTheHolderCanLockAgain) {
    // A window saving in a loop lets go and asks again at once; whoever waits
    // already goes first, or it could wait in vain until its limit runs out.
    const auto store = temp / "explorer" / "saved-workspaces.json";
    const auto lock_file = temp / "explorer" / ".saved-workspaces.json.lock";
    for (const bool own_process : {false, true}) {
        SCOPED_TRACE(own_process ? "waiter in another process" : "waiter in another thread");
        auto held = std::make_optional(lock_json_file(store));
        ASSERT_TRUE(*held);
        LockWaiter waiter(store, own_process);
        if (!waiter.queues_for(lock_file)) {
            ADD_FAILURE() << "the waiter never waited in the kernel's queue";
            continue;
        }

        held.reset();
        auto again = lock_json_file_within(store, std::chrono::nanoseconds(0));
        ASSERT_FALSE(again.has_value()) << "the holder took the lock back before the waiter";
        EXPECT_EQ(again.error().text_row, text::store_busy);
        EXPECT_TRUE(waiter.got_lock());

        waiter.let_go();
        EXPECT_TRUE(lock_json_file(store).has_value());
    }
}

TEST_F(JsonStore, AWaiterThatBlocksEverySignalStillGivesUpAtItsLimitAndKeepsItsMask) {
    // Worker threads often start with every signal blocked; the wait must end
    // for them too, and leave their signal mask as it found it.
    const auto store = temp / "shelf.json";
    auto held = lock_json_file(store);
    ASSERT_TRUE(held);
    EXPECT_TRUE(ends_well_in_forked_child([&] {
        sigset_t all;
        ::sigfillset(&all);
        sigset_t before;
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        ::pthread_sigmask(SIG_BLOCK, nullptr, &before);
        auto waited = lock_json_file_within(store, std::chrono::milliseconds(50));
        sigset_t after;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
        for (int sig = 1; sig < NSIG; ++sig)
            if (::sigismember(&before, sig) != ::sigismember(&after, sig)) return false;
        return !waited && waited.error().text_row == text::store_busy;
    }));
}

// Exit codes of the forked child below.
enum ChildOutcome { locked = 0, refused_busy = 1, other_failure = 2 };

int run_child_locker(const std::filesystem::path& store, std::chrono::milliseconds limit, int signal_fd) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    auto guard = lock_json_file_within(store, limit);
    int outcome = guard ? locked : guard.error().text_row == text::store_busy ? refused_busy : other_failure;
    if (guard && signal_fd >= 0) {
        char byte = 1;
        (void)!::write(signal_fd, &byte, 1);
        ::usleep(150'000); // hold the lock for a moment, then end (which releases it)
    }
    ::_exit(outcome);
}

int wait_exit_code(int pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(JsonStore, LockExcludesAnotherProcessUntilReleased) {
    auto store = temp / "saved-workspaces.json";
    {
        auto guard = lock_json_file(store);
        ASSERT_TRUE(guard.has_value());
        int child = run_child_locker(store, std::chrono::milliseconds(100), -1);
        EXPECT_EQ(wait_exit_code(child), refused_busy);
    }
    int child = run_child_locker(store, std::chrono::milliseconds(0), -1);
    EXPECT_EQ(wait_exit_code(child), locked);

    // The other process holds the lock and lets go while we wait for it.
    int signal[2];
    ASSERT_EQ(::pipe(signal), 0);
    child = run_child_locker(store, std::chrono::milliseconds(0), signal[1]);
    char byte = 0;
    ASSERT_EQ(::read(signal[0], &byte, 1), 1);
    auto waited = lock_json_file(store);
    EXPECT_TRUE(waited.has_value());
    EXPECT_EQ(wait_exit_code(child), locked);
    ::close(signal[0]);
    ::close(signal[1]);
}

} // namespace
} // namespace vorna::core::json_store_test

#include "core/store/json_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/json/json_record.h"
#include "test_support/temp_folder.h"

namespace vorna::core::json_store_test {

namespace json = vorna::core::json;
using vorna::testing::read_file;
using vorna::testing::TempFolderTest;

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
        EXPECT_EQ(loaded.error().kind, StoreErrorKind::other);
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
        EXPECT_EQ(written.error(), StoreError::with_message(StoreErrorKind::other, "저장 폴더가 없음"));
        auto locked = lock_json_file(path);
        ASSERT_FALSE(locked.has_value());
        EXPECT_EQ(locked.error().display_text(), "저장 폴더가 없음");
    }
    auto with_nul = write_json_file_atomic(temp.path().native() + std::string("/a\0b/shelf.json", 15), Shelf{});
    ASSERT_FALSE(with_nul.has_value());
    EXPECT_EQ(with_nul.error(),
              StoreError::with_message(StoreErrorKind::invalid_input, "file name contained an unexpected NUL byte"));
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
        EXPECT_EQ(second.error(), StoreError::with_message(StoreErrorKind::other, "다른 창이 이 파일을 쓰는 중입니다"));
    }
    EXPECT_TRUE(lock_json_file_within(store, std::chrono::nanoseconds(0)).has_value());
    EXPECT_EQ(names_in(temp / "explorer"),
              (std::vector<std::string>{".index-settings.json.lock", ".saved-workspaces.json.lock"}));
    EXPECT_EQ(read_file(temp / "explorer" / ".index-settings.json.lock"), "");
}

// Exit codes of the forked child below.
enum ChildOutcome { locked = 0, refused_busy = 1, other_failure = 2 };

int run_child_locker(const std::filesystem::path& store, std::chrono::milliseconds limit, int signal_fd) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    auto guard = lock_json_file_within(store, limit);
    int outcome = guard ? locked : guard.error().display_text() == store_busy_text ? refused_busy : other_failure;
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

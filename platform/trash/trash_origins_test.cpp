#include "platform/trash/trash_origins.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;

TEST(TrashOrigins, TheRecordLivesInTheDataFolderOnly) {
    testing::ScopedEnv env;
    env.set("VORNA_DATA_DIR", "/data/v");
    EXPECT_EQ(trash_origins_path(), stdfs::path("/data/v/explorer/trash-origins.json"));
}

TEST(TrashOrigins, ForgettingRewritesTheRecordCompactAndSorted) {
    testing::TempFolder temp;
    const stdfs::path store = temp / "explorer/trash-origins.json";
    struct Case {
        std::string before; // none written when empty
        std::string forget;
        std::string after;
    };
    const Case cases[] = {
        {"", "/t/files/a", "{}"},
        {"{ \"/t/b\" : \"1:2\\t/o/b\",\n \"/t/a\": \"1:3\\t/o/a\" }", "/t/x", "{\"/t/a\":\"1:3\\t/o/a\",\"/t/b\":\"1:2\\t/o/b\"}"},
        {"{\"/t/a\":\"1:3\\t/o/a\",\"/t/b\":\"1:2\\t/o/b\"}", "/t/a", "{\"/t/b\":\"1:2\\t/o/b\"}"},
        // Quotes and control characters keep their escapes; \u00 stays lower-case.
        {"{\"/t/\\\"q\\u001f\":\"1:1\\t/o/\\\"q\\n\",\"/t/z\":\"2:2\\t/z\"}", "/t/z",
         "{\"/t/\\\"q\\u001f\":\"1:1\\t/o/\\\"q\\n\"}"},
    };
    for (const Case& c : cases) {
        stdfs::remove_all(temp / "explorer");
        if (!c.before.empty()) temp.write_file("explorer/trash-origins.json", c.before);
        ASSERT_TRUE(forget_trash_origin_in(store, c.forget)) << c.before;
        EXPECT_EQ(read_file(store), c.after) << c.before;
    }
    const auto loaded = load_trash_origins(store);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.begin()->first, "/t/\"q\x1f");
    EXPECT_EQ(loaded.begin()->second, "1:1\t/o/\"q\n");
}

TEST(TrashOrigins, AnUnreadableRecordIsSetAsideAndStartedAfresh) {
    testing::TempFolder temp;
    const stdfs::path store = temp / "explorer/trash-origins.json";
    for (const char* bad : {"{not json", "{\"/t/a\": 5}", "[]"}) {
        stdfs::remove_all(temp / "explorer");
        temp.write_file("explorer/trash-origins.json", bad);
        EXPECT_TRUE(load_trash_origins(store).empty()) << bad;
        ASSERT_TRUE(forget_trash_origin_in(store, "/t/a"));
        EXPECT_EQ(read_file(store), "{}");
        EXPECT_EQ(read_file(temp / "explorer/.trash-origins.json.unreadable"), bad);
    }
}

TEST(TrashOrigins, ARecordLockedByAnotherProcessIsLeftAlone) {
    testing::TempFolder temp;
    const stdfs::path store = temp / "explorer/trash-origins.json";
    temp.write_file("explorer/trash-origins.json", "{\"/t/a\":\"1:1\\t/a\"}");
    // A child holds the store's lock past the retry time.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto lock = core::lock_json_file(store);
        char byte = lock ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        ::sleep(8);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    EXPECT_FALSE(forget_trash_origin_in(store, "/t/a"));
    EXPECT_EQ(read_file(store), "{\"/t/a\":\"1:1\\t/a\"}");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace vorna::platform

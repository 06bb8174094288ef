#include "platform/app_env/shared_stores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

class SharedStores : public testing::TempFolderTest {
protected:
    testing::ScopedEnv env;
};

TEST_F(SharedStores, OneTagRecordPerFileThroughLinksToo) {
    const fs::path data = temp.make_folder("d");
    fs::create_directory_symlink(data, temp / "d2");
    env.set("VORNA_DATA_DIR", data.string());
    auto first = load_tag_store();
    ASSERT_TRUE(first);
    env.set("VORNA_DATA_DIR", (temp / "d2").string());
    auto second = load_tag_store();
    ASSERT_TRUE(second);
    const std::string names[] = {"red"};
    ASSERT_TRUE(first->set_tags("/a/file", names));
    EXPECT_EQ(second->tags_of("/a/file"), std::vector<std::string>{"red"});
    EXPECT_TRUE(fs::exists(data / "explorer/tags.json"));
}

TEST_F(SharedStores, TagsWithoutDataFolderStayInThePrivateTemporaryFolder) {
    env.set("VORNA_DATA_DIR", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
    env.set("TMPDIR", temp.path().string());
    auto store = load_tag_store();
    ASSERT_TRUE(store);
    const fs::path own = fs::canonical(temp.path()) / ("vorna-" + std::to_string(::getuid()));
    EXPECT_EQ(store->path(), own / "explorer/tags.json");

    testing::TempFolder planted;
    env.set("TMPDIR", planted.path().string());
    const fs::path theirs = planted / ("vorna-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
    EXPECT_FALSE(load_tag_store());
}

TEST_F(SharedStores, OnboardingFollowsTheIndexSettings) {
    env.set("VORNA_DATA_DIR", temp.path().string()).set("VORNA_UI_SCRIPT", std::nullopt);
    EXPECT_TRUE(index_onboarding_needed()) << "no settings file: the defaults";
    const fs::path file = temp.write_file("explorer/index-settings.json", R"({"onboarded": true})");
    EXPECT_FALSE(index_onboarding_needed());
    temp.write_file("explorer/index-settings.json", R"({"folders": ["/x"]})");
    EXPECT_FALSE(index_onboarding_needed());
    temp.write_file("explorer/index-settings.json", R"({"onboarded": false, "folders": []})");
    EXPECT_TRUE(index_onboarding_needed());
    env.set("VORNA_UI_SCRIPT", "scenario.json");
    EXPECT_FALSE(index_onboarding_needed());
    env.set("VORNA_UI_SCRIPT", std::nullopt);

    // Same size and modification time: the kept answer stands.
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    temp.write_file("explorer/index-settings.json", R"({"onboarded": true,  "folders": []})");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after{};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_TRUE(index_onboarding_needed());
}

TEST_F(SharedStores, ScriptedRunsLogPrivacyRequestsAndNotifications) {
    const fs::path open_log = temp / "open.log";
    env.set("VORNA_OPEN_LOG", std::nullopt);
    EXPECT_FALSE(open_privacy_settings(PrivacyPane::accessibility));
    env.set("VORNA_OPEN_LOG", open_log.string());
    EXPECT_TRUE(open_privacy_settings(PrivacyPane::accessibility));
    EXPECT_EQ(testing::read_file(open_log), std::string(privacy_settings_address(PrivacyPane::accessibility)) + "\n");

    const fs::path notify_log = temp / "notify.log";
    int shown = 0;
    const ShowNotification show = [&](std::string_view, std::string_view) { return ++shown, true; };
    env.set("VORNA_NOTIFY_LOG", notify_log.string());
    EXPECT_TRUE(append_notify_log("a", "b \"q\"", [] { return true; }, show));
    EXPECT_FALSE(append_notify_log("c", "d", [] { return false; }, show));
    EXPECT_EQ(testing::read_file(notify_log), "{\"title\":\"a\",\"body\":\"b \\\"q\\\"\"}\n");
    EXPECT_EQ(shown, 0);
    env.set("VORNA_NOTIFY_LOG", std::nullopt);
    EXPECT_TRUE(append_notify_log("a", "b", [] { return true; }, show));
    EXPECT_FALSE(append_notify_log("a", "b", [] { return false; }, show));
    EXPECT_EQ(shown, 1);

    EXPECT_FALSE(append_line(temp / "missing/folder/log", "x"));
}

TEST_F(SharedStores, LocalOffsetAtAnInstant) {
    env.set("TZ", "Asia/Seoul");
    ::tzset();
    EXPECT_EQ(local_utc_offset(0.0), 9 * 3600);
    EXPECT_EQ(local_utc_offset(std::nan("")), 9 * 3600);
    env.set("TZ", "Europe/Berlin");
    ::tzset();
    EXPECT_EQ(local_utc_offset(1'719'835'200.5), 2 * 3600); // July: summer time
    EXPECT_EQ(local_utc_offset(1'704'067'200.0), 3600);     // January
    const auto far = local_utc_offset(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(far == 3600 || far == 7200) << "outside the calendar: the offset of now";
    env.set("TZ", std::nullopt);
    ::tzset();
}

} // namespace
} // namespace vorna::platform

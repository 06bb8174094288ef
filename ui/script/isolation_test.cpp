#include "ui/script/isolation.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/app_env/data_folder.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

constexpr std::string_view no_such_file = "No such file or directory (os error 2)";
const std::string refused = "격리 확인 실패: ";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Every test gets its own temporary folder as TMPDIR, a folder beside it that
// is not below it, and a home whose real data folders lie outside both.
class IsolationTest : public testing::TempFolderTest {
protected:
    IsolationTest() {
        tmp = temp.make_folder("tmp").string();
        out = temp.make_folder("out").string();
        env.set("TMPDIR", tmp)
            .set("HOME", (temp / "home").string())
            .set("XDG_DATA_HOME", std::nullopt)
            .set("VORNA_UI_RESULT", std::nullopt)
            .set("VORNA_DATA_DIR", std::nullopt);
    }

    // "{tmp}" and "{out}" stand for the two folders.
    std::string expand(std::string_view view) const {
        std::string text(view);
        replace_all(text, "{tmp}", tmp);
        replace_all(text, "{out}", out);
        return text;
    }
    std::optional<std::string> expand_optional(const std::optional<std::string>& text) const {
        return text ? std::optional(expand(*text)) : std::nullopt;
    }

    // Each item is "dir:PATH", "file:PATH" or "link:PATH->TARGET" (the target
    // written as the link holds it).
    void make(const std::vector<std::string>& items) const {
        for (const auto& item : items) {
            const auto colon = item.find(':');
            const std::string kind = item.substr(0, colon);
            std::string rest = expand(item.substr(colon + 1));
            if (kind == "dir") {
                fs::create_directories(rest);
            } else if (kind == "file") {
                std::ofstream(rest) << "x";
            } else {
                const auto arrow = rest.find("->");
                fs::create_symlink(rest.substr(arrow + 2), rest.substr(0, arrow));
            }
        }
    }

    ScopedEnv env;
    std::string tmp, out;
};

std::string outcome(const std::expected<void, std::string>& result) { return result ? "ok" : result.error(); }

TEST_F(IsolationTest, ScenarioAsksForIsolationOnlyThroughAStep) {
    const struct {
        const char* scenario;
        bool isolated;
    } cases[] = {
        {R"({"steps": [{"op": "wait"}, {"op": "require_isolated", "x": 1}]})", true},
        {R"({"require_isolated": true, "steps": [{"op": "wait"}]})", false},
        {R"({"steps": [1, "require_isolated", {"op": ["require_isolated"]}, {"name": "require_isolated"}]})", false},
        {R"({"steps": [{"op": "Require_isolated"}]})", false},
        {R"({"steps": {"op": "require_isolated"}})", false},
        {R"([{"op": "require_isolated"}])", false},
        {R"({"steps": [{"op": "require_isolated"}]} trailing)", false},
    };
    for (const auto& c : cases) {
        const auto scenario = temp / "scenario.json";
        std::ofstream(scenario, std::ios::trunc) << c.scenario;
        EXPECT_EQ(ui_script_requires_isolation(scenario), c.isolated) << c.scenario;
    }
    EXPECT_FALSE(ui_script_requires_isolation(temp / "missing.json"));
    EXPECT_FALSE(ui_script_requires_isolation(temp.make_folder("a-folder")));
}

TEST_F(IsolationTest, ResultPathMustBeANewFileBelowTheTemporaryFolder) {
    make({"dir:{tmp}/sub", "file:{tmp}/taken.json", "link:{tmp}/dangling.json->nowhere", "link:{tmp}/away->{out}"});
    const struct {
        const char* path;
        bool fresh;
    } cases[] = {
        {"{tmp}/result.json", true},       // directly in the temporary folder
        {"{tmp}/sub/result.json", true},
        {"{tmp}/taken.json", false},
        {"{tmp}/dangling.json", false},    // a link counts as existing
        {"{tmp}/none/result.json", false}, // its folder does not resolve
        {"{out}/result.json", false},
        {"{tmp}/away/result.json", false}, // resolves outside
        {"{tmp}/sub/", false},
        {"{tmp}/new/", false},
        {"{tmp}/sub/..", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_fresh_result_path(expand(c.path)), c.fresh) << c.path;
}

TEST_F(IsolationTest, DataFolderRules) {
    const std::string link = "VORNA_DATA_DIR가 링크입니다";
    const std::string not_test = "VORNA_DATA_DIR가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다";
    const std::string overlap = "VORNA_DATA_DIR가 실제 앱 데이터 폴더와 겹칩니다";
    const struct {
        const char* what;
        std::vector<std::string> made;
        std::string data;
        std::vector<std::string> real;
        std::string expected;
        std::string temp = "{tmp}";
    } cases[] = {
        {"new folder", {"dir:{tmp}/data"}, "{tmp}/data", {"{out}/real", "{tmp}/missing"}, "ok"},
        {"blank", {}, " \t ", {}, "VORNA_DATA_DIR가 비어 있습니다"},
        {"the temporary folder", {}, "{tmp}", {}, not_test},
        {"outside", {"dir:{out}/data"}, "{out}/data", {}, not_test},
        {"a link", {"dir:{tmp}/real", "link:{tmp}/data->real"}, "{tmp}/data", {}, link},
        {"trailing slash", {"dir:{tmp}/data"}, "{tmp}/data/", {}, link},
        {"ends in ..", {"dir:{tmp}/data/sub"}, "{tmp}/data/sub/..", {}, link},
        {"ends in .", {"dir:{tmp}/data"}, "{tmp}/data/.", {}, link},
        {"missing", {}, "{tmp}/none", {}, "{tmp}/none: " + std::string(no_such_file)},
        {"temporary folder missing", {"dir:{tmp}/data"}, "{tmp}/data", {}, "{tmp}/gone: " + std::string(no_such_file),
         "{tmp}/gone"},
        {"inside a real one", {"dir:{tmp}/real/data"}, "{tmp}/real/data", {"{tmp}/real"}, overlap},
        {"holding a real one", {"dir:{tmp}/data/launcher"}, "{tmp}/data", {"{tmp}/data/launcher"}, overlap},
        {"real one through a link", {"dir:{tmp}/data", "link:{out}/real->{tmp}/data"}, "{tmp}/data", {"{out}/real"},
         overlap},
        {"explorer a link", {"dir:{tmp}/data", "dir:{tmp}/else", "link:{tmp}/data/explorer->../else"}, "{tmp}/data",
         {}, "데이터 폴더 안의 explorer가 링크입니다"},
        {"keep list a link", {"dir:{tmp}/data/explorer", "link:{tmp}/data/explorer/cleanup-kept.json->nowhere"},
         "{tmp}/data", {}, "제외 목록 파일이 링크입니다"},
        {"explorer with state", {"dir:{tmp}/data/explorer", "file:{tmp}/data/explorer/cleanup-kept.json"},
         "{tmp}/data", {}, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testing::remove_tree_no_follow(tmp) && testing::remove_tree_no_follow(out));
        fs::create_directories(tmp);
        fs::create_directories(out);
        make(c.made);
        std::vector<std::string> real;
        for (const auto& r : c.real) real.push_back(expand(r));
        EXPECT_EQ(outcome(check_isolated_data_folder(expand(c.data), expand(c.temp), real)), expand(c.expected));
    }
}

TEST_F(IsolationTest, BareDataFolderNameFailsOnItsEmptyParent) {
    make({"dir:{tmp}/data"});
    const fs::path before = fs::current_path();
    fs::current_path(tmp);
    const auto result = check_isolated_data_folder("data", tmp, {});
    fs::current_path(before);
    EXPECT_EQ(outcome(result), ": " + std::string(no_such_file));
}

// A bind mount shows a real data folder under another path; only the folder
// identity reveals it. A private user and mount namespace in a forked child
// needs no privileges and leaves the host's mounts alone.
bool enter_private_mount_namespace() {
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST_F(IsolationTest, BindMountedRealDataFolderOverlapsByIdentity) {
    if (!testing::ends_well_in_forked_child(enter_private_mount_namespace))
        GTEST_SKIP() << "no private mount namespace here";
    make({"dir:{tmp}/data", "dir:{out}/real"});
    const std::string data = tmp + "/data";
    const std::string real = out + "/real";
    EXPECT_TRUE(testing::ends_well_in_forked_child([&] {
        if (!enter_private_mount_namespace()) return false;
        if (::mount(real.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        const auto a = folder_identity(data);
        const auto b = folder_identity(real);
        const auto result = check_isolated_data_folder(data, tmp, {real});
        return a && b && *a == *b && !result && result.error() == "VORNA_DATA_DIR가 실제 앱 데이터 폴더와 겹칩니다";
    }));
}

TEST_F(IsolationTest, FolderIdentityDoesNotFollowALink) {
    make({"dir:{tmp}/a", "link:{tmp}/b->a"});
    EXPECT_TRUE(folder_identity(tmp + "/a"));
    EXPECT_FALSE(folder_identity(tmp + "/b"));
    EXPECT_FALSE(folder_identity(tmp + "/none"));
}

TEST_F(IsolationTest, ScriptIsolationChecksInOrder) {
    const std::optional<std::string> none;
    const std::string missing = std::string(": ") + std::string(no_such_file);
    const struct {
        const char* what;
        std::vector<std::string> made;
        std::optional<std::string> result, data, start;
        std::string expected;
        std::optional<std::string> xdg_data_home = std::nullopt;
    } cases[] = {
        {"new data folder", {"dir:{tmp}/start"}, none, "{tmp}/data", "{tmp}/start", "ok"},
        {"empty data folder and a fresh result", {"dir:{tmp}/data", "dir:{tmp}/start"}, "{tmp}/result.json",
         "{tmp}/data", "{tmp}/start", "ok"},
        {"result exists", {"file:{tmp}/result.json", "dir:{tmp}/start"}, "{tmp}/result.json", "{tmp}/data",
         "{tmp}/start", refused + "VORNA_UI_RESULT가 임시 폴더 아래의 아직 없는 파일 경로가 아닙니다"},
        {"result a dangling link", {"link:{tmp}/result.json->gone"}, "{tmp}/result.json", "{tmp}/data",
         "{tmp}/start", refused + "VORNA_UI_RESULT가 임시 폴더 아래의 아직 없는 파일 경로가 아닙니다"},
        {"result outside", {}, "{out}/result.json", "{tmp}/data", "{tmp}/start",
         refused + "VORNA_UI_RESULT가 임시 폴더 아래의 아직 없는 파일 경로가 아닙니다"},
        {"data unset", {}, none, none, "{tmp}/start", refused + "VORNA_DATA_DIR가 필요합니다"},
        {"data blank", {}, none, " \t", "{tmp}/start", refused + "VORNA_DATA_DIR가 필요합니다"},
        {"new data outside", {}, none, "{out}/data", "{tmp}/start",
         refused + "데이터 폴더가 시스템 임시 폴더 아래가 아닙니다"},
        {"new data in a missing folder", {}, none, "{tmp}/none/data", "{tmp}/start", "{tmp}/none" + missing},
        {"new bare data name", {}, none, "vorna-isolation-no-such-data", "{tmp}/start", missing},
        {"data holds a hidden file", {"dir:{tmp}/data", "file:{tmp}/data/.hidden"}, none, "{tmp}/data",
         "{tmp}/start", refused + "데이터 폴더가 비어 있지 않습니다(새 폴더만 허용)"},
        {"data a link", {"dir:{tmp}/real", "link:{tmp}/data->real"}, none, "{tmp}/data", "{tmp}/start",
         refused + "VORNA_DATA_DIR가 링크입니다"},
        {"data a dangling link", {"dir:{tmp}/start", "link:{tmp}/data->start/data"}, none, "{tmp}/data",
         "{tmp}/start", refused + "VORNA_DATA_DIR가 링크입니다"},
        {"data the temporary folder", {}, none, "{tmp}", "{tmp}/start",
         refused + "VORNA_DATA_DIR가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다"},
        {"data a real data folder", {"dir:{tmp}/xdg/vorna"}, none, "{tmp}/xdg/vorna", "{tmp}/start",
         refused + "VORNA_DATA_DIR가 실제 앱 데이터 폴더와 겹칩니다", "{tmp}/xdg"},
        {"no start folder", {}, none, "{tmp}/data", none, refused + "시작 폴더가 필요합니다"},
        {"start missing", {}, none, "{tmp}/data", "{tmp}/gone", "{tmp}/gone" + missing},
        {"start the temporary folder", {}, none, "{tmp}/data", "{tmp}",
         refused + "시작 폴더가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다"},
        {"start through a link outside", {"dir:{out}/start", "link:{tmp}/start->{out}/start"}, none, "{tmp}/data",
         "{tmp}/start", refused + "시작 폴더가 시스템 임시 폴더 아래의 시험용 폴더가 아닙니다"},
        {"new data inside the start folder", {"dir:{tmp}/s"}, none, "{tmp}/s/data", "{tmp}/s",
         refused + "시작 폴더와 데이터 폴더가 겹칩니다"},
        {"data is the start folder", {"dir:{tmp}/s"}, none, "{tmp}/s", "{tmp}/s",
         refused + "시작 폴더와 데이터 폴더가 겹칩니다"},
        // The new data folder would be made through the link, inside the start folder.
        {"new data behind a link to the start folder", {"dir:{tmp}/t/s", "link:{tmp}/t/lnk->s"}, none,
         "{tmp}/t/lnk/data", "{tmp}/t/s", refused + "시작 폴더와 데이터 폴더가 겹칩니다"},
        {"start holds a hidden file", {"dir:{tmp}/start", "file:{tmp}/start/.hidden"}, none, "{tmp}/data",
         "{tmp}/start", refused + "시작 폴더가 비어 있지 않습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testing::remove_tree_no_follow(tmp) && testing::remove_tree_no_follow(out));
        fs::create_directories(tmp);
        fs::create_directories(out);
        make(c.made);
        ScopedEnv run;
        run.set("VORNA_UI_RESULT", expand_optional(c.result))
            .set("VORNA_DATA_DIR", expand_optional(c.data))
            .set("XDG_DATA_HOME", expand_optional(c.xdg_data_home));
        EXPECT_EQ(outcome(check_script_isolation(expand_optional(c.start))), expand(c.expected));
    }
}

TEST_F(IsolationTest, WholeFileIsOnlyEverWrittenNew) {
    const std::string fresh = tmp + "/fresh.json";
    ASSERT_TRUE(write_new_file(fresh, "content"));
    EXPECT_EQ(testing::read_file(fresh), "content");

    const auto again = write_new_file(fresh, "other");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, base::ErrorKind::AlreadyExists);
    EXPECT_EQ(testing::read_file(fresh), "content");

    make({"link:{tmp}/link.json->target.json"});
    EXPECT_FALSE(write_new_file(tmp + "/link.json", "x"));
    EXPECT_FALSE(fs::exists(tmp + "/target.json"));
}

// ---- the refusal, in a re-run of this binary ---------------------------------

TEST(ScriptIsolationChild, Refuse) {
    const char* message = std::getenv("VORNA_TEST_REFUSAL");
    if (message == nullptr) GTEST_SKIP() << "runs as a child of the refusal tests";
    refuse_scripted_run(message);
}

testing::ChildResult refuse_in_child(const std::string& message, const std::vector<std::string>& environment) {
    std::vector<std::string> extra = environment;
    extra.push_back("VORNA_TEST_REFUSAL=" + message);
    return testing::run_child({platform::running_executable()->string(), "--gtest_filter=ScriptIsolationChild.Refuse"},
                              {.extra_environment = extra});
}

TEST_F(IsolationTest, RefusalPrintsWritesTheFailedResultAndEndsWithStatusTwo) {
    const std::string message = refused + "시작 폴더가 \"필요\"합니다";
    const std::string result = tmp + "/result.json";
    const auto child = refuse_in_child(message, {"VORNA_UI_RESULT=" + result});
    EXPECT_EQ(child.exit_code, 2) << child.err;
    EXPECT_EQ(child.err, "VORNA_UI_SCRIPT: " + message + "\n");
    EXPECT_EQ(testing::read_file(result), "{\n"
                                          "  \"ok\": false,\n"
                                          "  \"steps\": [\n"
                                          "    {\n"
                                          "      \"op\": \"load\",\n"
                                          "      \"ok\": false,\n"
                                          "      \"detail\": \"격리 확인 실패: 시작 폴더가 \\\"필요\\\"합니다\"\n"
                                          "    }\n"
                                          "  ]\n"
                                          "}");
}

TEST_F(IsolationTest, RefusalLeavesAnExistingOrOutsideResultAlone) {
    make({"file:{tmp}/result.json"});
    const std::string outside = out + "/result.json";
    for (const std::string& result : {tmp + "/result.json", outside}) {
        const auto child = refuse_in_child("no", {"VORNA_UI_RESULT=" + result});
        EXPECT_EQ(child.exit_code, 2) << child.err;
        EXPECT_EQ(child.err, "VORNA_UI_SCRIPT: no\n");
    }
    EXPECT_EQ(testing::read_file(tmp + "/result.json"), "x");
    EXPECT_FALSE(fs::exists(outside));
}

} // namespace
} // namespace vorna::ui

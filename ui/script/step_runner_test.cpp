#include "ui/script/step_runner.h"

#include <gtest/gtest.h>

#include "ui/script/bootstrap.h"
#include "ui/script/script_testing.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using script_testing::json;

TEST(ScriptStepFilters, AreTestedInOrderAndTheFirstThatSkipsGivesTheDetail) {
    struct Case {
        std::string_view step;
        std::vector<std::string> skipped_groups;
        std::string_view session;
        std::optional<std::string_view> detail;
    };
    const std::optional<std::string_view> runs;
    const Case cases[] = {
        {R"({"op": "x"})", {}, "x11", runs},
        {R"({"op": "x", "group": "g"})", {"g"}, "x11", "건너뜀"},
        {R"({"op": "x", "group": "g"})", {"h"}, "x11", runs},
        {R"({"op": "x", "group": "g", "only_os": []})", {"g"}, "x11", "건너뜀"},
        {R"({"op": "x", "only_os": "linux"})", {}, "x11", runs},
        {R"({"op": "x", "only_os": []})", {}, "x11", "이 OS 해당 없음"},
        {R"({"op": "x", "only_os": ["mac", 1]})", {}, "x11", "이 OS 해당 없음"},
        {R"({"op": "x", "only_os": ["mac", "linux"]})", {}, "x11", runs},
        {R"({"op": "x", "only_session": ["wayland"]})", {}, "x11", "이 OS 해당 없음"},
        {R"({"op": "x", "only_session": ["wayland"]})", {}, "wayland", runs},
        {R"({"op": "x", "only_session": "wayland"})", {}, "x11", runs},
        {R"({"op": "x", "only_if_skipped": "g"})", {}, "x11", "해당 없음"},
        {R"({"op": "x", "only_if_skipped": "g"})", {"g"}, "x11", runs},
        {R"({"op": "x", "only_if_skipped": "g", "only_session": []})", {}, "x11", "이 OS 해당 없음"},
        {R"({"op": "x", "group": 5, "only_if_skipped": true})", {"5"}, "x11", runs},
        {R"(3)", {}, "x11", runs},
    };
    for (const Case& c : cases) {
        const core::json::JsonValue step = json(c.step);
        EXPECT_EQ(filtered_step_detail(ScriptStep(&step), c.skipped_groups, c.session), c.detail) << c.step;
    }
}

TEST(ScriptStepFilters, AnEmptyWaylandDisplayStillMeansX11) {
    vorna::testing::ScopedEnv env;
    env.set("WAYLAND_DISPLAY", "");
    EXPECT_EQ(current_display_session(), "x11");
    env.set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_EQ(current_display_session(), "wayland");
}

TEST(ScriptStartFolder, HomeTopLevelAndWhatIsNoFolderAreRefused) {
    vorna::testing::TempFolder temp;
    const std::string home = temp.make_folder("home").string();
    const std::string start = temp.make_folder("start").string();
    const std::string file = temp.write_file("file.txt", "x").string();
    fs::create_directory_symlink(home, temp / "home-link");
    fs::create_directory_symlink(temp / "missing", temp / "dangling");
    const std::string home_link = (temp / "home-link").string();

    struct Case {
        std::string root;
        std::optional<std::string> home;
        bool refused;
    };
    const Case cases[] = {
        {start, home, false},
        {home, home, true},
        {home_link, home, true},
        {home, home_link, true},
        {home + "/", std::nullopt, false},
        {home, "", false},
        {home, (temp / "missing").string(), false},
        {"/", std::nullopt, true},
        {"/tmp", home, false},
        {"", home, true},
        {(temp / "missing").string(), home, true},
        {(temp / "dangling").string(), home, true},
        {file, home, true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> home = c.home ? std::optional<std::string_view>(*c.home) : std::nullopt;
        EXPECT_EQ(is_refused_start_folder(c.root, home), c.refused) << c.root << " with home " << c.home.value_or("(unset)");
    }
}

} // namespace
} // namespace vorna::ui

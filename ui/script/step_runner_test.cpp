#include "ui/script/step_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/bootstrap.h"
#include "ui/script/script_testing.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/sheet_host.h"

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

class ScriptRunnerLoop : public vorna::testing::TempFolderTest {
protected:
    ui::testing::ExplorerHarness h{temp / "data"};

    kelv::Entity<ExplorerView> open_at(const std::string& folder) {
        kelv::Entity<ExplorerView> opened = h.open(folder);
        h.update(opened, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
        return opened;
    }

    // The report of the whole run, its pauses and waits passed on the virtual clock.
    ScriptReport perform(const kelv::Entity<ExplorerView>& view, std::string_view scenario) {
        auto report = std::make_shared<std::optional<ScriptReport>>();
        h.t.app()
            .foreground_executor()
            .spawn([&app = h.t.app(), report, weak = view.downgrade(), scenario = parse_scenario(scenario)]() mutable
                       -> kelv::Task<void> {
                kelv::Task<ScriptReport> run =
                    perform_script_steps(kelv::AsyncApp(app), weak, "/scenario/root", std::move(scenario));
                *report = co_await run;
            })
            .detach();
        h.t.run_until_parked();
        for (int step = 0; step < 1000 && !*report; ++step) h.t.advance_clock(std::chrono::milliseconds(50));
        EXPECT_TRUE(*report) << "the run did not end";
        return report->value_or(ScriptReport{});
    }
};

TEST_F(ScriptRunnerLoop, RecordsEveryStepByTheRunnersRulesAndStopsAtTheFirstFailureWithoutContinue) {
    kelv::Entity<ExplorerView> view = open_at(temp.make_folder("root").string());
    // A name dialog lets "dialog_text" answer with a detail of the scenario's choosing.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::NewFolder{}}, cx); });
    const ScriptReport report = perform(view, R"({"steps": [
        {"op": "dialog_text", "text": "SKIP: 없음", "skip_group": "g"},
        {"op": "dialog_text", "text": "SKIP: again", "skip_group": "g"},
        {"op": "sleep", "ms": 0, "group": "g"},
        {"op": "sleep", "ms": 0, "only_if_skipped": "g"},
        {"op": "sleep", "ms": 0, "only_if_skipped": "h"},
        {"op": "dialog_text", "text": "SKIP: no group"},
        {"op": "unknown", "continue": true},
        {"op": "unknown", "continue": "true"},
        {"op": "sleep"}
    ]})");
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    const std::filesystem::path golden = std::filesystem::path(source != nullptr ? source : ".") / "ui/script/testdata/runner_loop.json";
    if (std::getenv("VORNA_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << render_script_report(report);
    EXPECT_EQ(render_script_report(report), script_testing::file_text(golden));
}

TEST_F(ScriptRunnerLoop, AFailedListingReadFailsTheStepUnlessItAllowsListErrors) {
    kelv::Entity<ExplorerView> view = open_at((temp / "missing").string());
    const ScriptReport report = perform(view, R"({"steps": [
        {"op": "sleep", "ms": 0, "allow_list_error": true},
        {"op": "sleep", "ms": 0, "continue": true},
        {"op": "sleep", "ms": 0, "allow_list_error": "true"}
    ]})");
    ASSERT_EQ(report.steps.size(), 3u);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.steps[0].find("detail")->as_string(), "0ms");
    EXPECT_TRUE(report.steps[1].find("detail")->as_string().starts_with("목록 읽기 실패: "));
    EXPECT_FALSE(report.steps[2].find("ok")->as_bool());
}

TEST_F(ScriptRunnerLoop, AScenarioThatDidNotLoadRunsNothing) {
    kelv::Entity<ExplorerView> view = open_at(temp.make_folder("root").string());
    const ScriptReport report = perform(view, R"({"steps": []})");
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.steps, (core::json::JsonArray{load_step_record("steps 배열이 없거나 비어 있습니다")}));
}

} // namespace
} // namespace vorna::ui

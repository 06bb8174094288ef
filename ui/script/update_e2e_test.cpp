// The update harness in the real program on a private X server: a scenario
// serves its own signed feed from the loopback interface, opens the update
// window, checks, downloads and expects the prepared release, while the test
// looks at the window the scenario opened.
#include <gtest/gtest.h>

#include <fstream>

#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

// The scenario waits at each "seen" file until the test has looked at the window.
constexpr std::string_view update_harness_scenario = R"({
  "steps": [
    {"op": "update_fixture"},
    {"op": "update_check"},
    {"op": "update_open"},
    {"op": "expect_update", "window": true, "phase": "available", "title": "Vorna Update",
     "status_contains": "9.0.0", "notes_contains": "9.0.0 test notes"},
    {"op": "wait_exists", "path": "$ROOT/offer-seen", "timeout_ms": 120000},
    {"op": "update_download"},
    {"op": "expect_update", "phase": "ready", "window": true, "status_contains": "Ready to install"},
    {"op": "wait_exists", "path": "$ROOT/ready-seen", "timeout_ms": 120000},
    {"op": "update_reset"},
    {"op": "expect_update", "window": false, "phase": "unconfigured"}
  ]
})";

std::string update_step_detail(const core::json::JsonValue& record) { return record.find("detail")->as_string(); }

TEST_F(ScriptedExplorer, AnUpdateScenarioOpensTheWindowChecksDownloadsAndExpectsThePreparedRelease) {
    std::ofstream(temp / "update.json") << update_harness_scenario;
    const PreparedScenario prepared = prepare_scenario(temp / "update.json");
    RunningChild program = start_scenario(prepared);

    std::string update;
    ASSERT_TRUE(eventually([&] {
        const std::string ids =
            run_child({"xdotool", "search", "--onlyvisible", "--classname", "net.quorvantelis.vorna.update"},
                      {.extra_environment = {"DISPLAY=" + server->display()}})
                .out;
        update = ids.substr(0, ids.find('\n'));
        return !update.empty();
    })) << output() << read_text(log_file());
    const std::uint32_t window = static_cast<std::uint32_t>(std::stoul(update));
    EXPECT_NE(xprop(window, "WM_CLASS").find("net.quorvantelis.vorna.update"), std::string::npos);
    EXPECT_EQ(xprop(window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Vorna Update\"\n");
    const auto labelled = [&](std::string_view label) {
        return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.label == label; });
    };
    ASSERT_TRUE(eventually([&] { return labelled("Vorna 9.0.0 update available") && labelled("Download Update"); }))
        << output();
    screenshot(window, "update-scenario-offer.png");
    std::ofstream(prepared.start / "offer-seen") << "seen";

    ASSERT_TRUE(eventually([&] { return labelled("Ready to install") && labelled("Install and Restart"); }))
        << output();
    screenshot(window, "update-scenario-ready.png");
    std::ofstream(prepared.start / "ready-seen") << "seen";

    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 11u) << run.result_text;
    EXPECT_TRUE(update_step_detail(steps[1]).starts_with("http://127.0.0.1:")) << update_step_detail(steps[1]);
    EXPECT_NE(update_step_detail(steps[1]).find(" 파일 3개, 현재 빌드 "), std::string::npos) << update_step_detail(steps[1]);
    EXPECT_EQ(update_step_detail(steps[2]), "available");
    EXPECT_EQ(update_step_detail(steps[3]), "available");
    // "Wait" after the manual check, "Offer" when an activation's automatic check came between.
    EXPECT_TRUE(update_step_detail(steps[6]).starts_with("ready ")) << update_step_detail(steps[6]);
    EXPECT_FALSE(fs::exists(prepared.start / ".update")) << "the reset removed the harness";
}

} // namespace
} // namespace vorna::ui::e2e

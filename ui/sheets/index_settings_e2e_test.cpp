// The Content Index Settings sheet in the real program on a private X
// server. A scenario opens it, indexes a folder it adds and finds the folder
// in the window and in index-settings.json. Opened from the search-mode menu
// as a user would, the open sheet follows a change of the settings file that
// "cmd:index" announces over the single-instance socket, shows the run's end
// in its status line, and Update Index runs the folder again with a notice.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/app_env/single_instance.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ScriptedExplorer, AScenarioAddsAFolderInTheIndexSettingsAndItsIndexRunEnds) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/index_settings.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const std::string settings = read_text(prepared.data / "explorer" / "index-settings.json");
    EXPECT_NE(settings.find((prepared.start / "docs").string()), std::string::npos) << settings;
}

TEST_F(ScriptedExplorer, TheOpenSheetFollowsAnOutsideChangeAnnouncedByCmdIndex) {
    const fs::path docs = temp / "docs";
    for (int i = 0; i < 3; ++i)
        temp.write_file("docs/note-" + std::to_string(i) + ".txt", "searchable words");
    const fs::path notices = temp / "notices.jsonl";
    RunningChild program = launch({start.string()}, {"VORNA_NOTIFY_LOG=" + notices.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    click_node(id, [](const DumpNode& n) { return n.element_id == "search:scope"; });
    click_menu_item(id, "Content Index Settings");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "index:panel"; })) << output();

    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + docs.string() + "\"], \"excluded\": [\"/srv/outside\"]}");
    const fs::path instances = temp / ("vorna-single-" + std::to_string(::getuid()));
    ASSERT_TRUE(eventually([&] {
        return platform::send_to_role(instances, platform::InstanceRole::explorer, temp / "data", "cmd:index");
    }));
    EXPECT_TRUE(find_node([&](const DumpNode& n) {
        return n.element_id == "index:folder:0" && n.label == docs.string();
    })) << output();
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "index:ex:0" && n.label == "/srv/outside"; }))
        << output();
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "index:status" && n.label == "Indexed · 3 files";
    })) << output();
    const auto notice_lines = [&] {
        const std::string text = read_text(notices);
        return std::ranges::count(text, '\n');
    };
    ASSERT_TRUE(eventually([&] { return notice_lines() == 1; })) << read_text(notices);

    // Update Index reads the folder again in the running service: its run
    // ends with a notice of its own.
    click_node(id, [](const DumpNode& n) { return n.element_id == "index:rebuild"; });
    EXPECT_TRUE(eventually([&] { return notice_lines() == 2; })) << read_text(notices) << output();
    EXPECT_TRUE(read_text(notices).ends_with(
        "{\"title\":\"Vorna indexing finished\",\"body\":\"3 files in docs can now be searched by content.\"}\n"))
        << read_text(notices);
    EXPECT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "index:status" && n.label == "Indexed · 3 files";
    })) << output();
    screenshot(*window, "index-settings-updated.png");
}

} // namespace
} // namespace vorna::ui::e2e

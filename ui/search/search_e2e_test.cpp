// The search of the real program on Xvfb: text typed with xdotool into the
// field of a folder of 500 files, and a scenario that searches, waits,
// selects and opens, with nothing launched, then has another window exclude
// a folder; a content search read directly until the index came up; and one
// that finds a document by meaning, with the tiny text model installed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "platform/app_env/single_instance.h"
#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"
#include "testing/tiny_models.h"

namespace vorna::ui::e2e {
namespace {

class SearchOnX11 : public ScriptedExplorer {};

TEST_F(SearchOnX11, TypingInTheFieldShowsTheMatchingRowsUnderTheHeader) {
    std::filesystem::create_directories(start / "deep");
    for (int i = 0; i < 488; ++i) std::ofstream(start / ("file-" + std::to_string(i) + ".txt")) << "x";
    for (int i = 0; i < 12; ++i) {
        std::ofstream(start / (i % 2 == 0 ? "" : "deep") / ("report " + std::to_string(i) + ".txt")) << "r";
    }
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "deep"; })) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "report"}));

    const auto results = find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "12 results"; });
    ASSERT_TRUE(results) << output();
    const std::vector<DumpNode> nodes = latest_nodes();
    const auto shown = [&](const std::string& name) {
        return std::ranges::any_of(nodes, [&](const DumpNode& n) { return n.role == "listitem" && n.label == name; });
    };
    EXPECT_TRUE(shown("report 0.txt"));
    EXPECT_TRUE(shown("report 1.txt")) << "in a subfolder";
    EXPECT_TRUE(shown("report 10.txt"));
    EXPECT_FALSE(shown("file-1.txt"));
    EXPECT_TRUE(std::ranges::any_of(nodes, [](const DumpNode& n) { return n.element_id == "search:close"; }));
    screenshot(*window, "search-report.png");
    if (auto frame = vorna::testing::grab_window(server->display(), *window)) {
        EXPECT_GT(frame->width, 0);
    } else {
        ADD_FAILURE() << "no frame";
    }
}

// The hit's Open Enclosing Folder button lists its folder with the hit
// selected and scrolled into view, far below the rows a window first shows.
TEST_F(SearchOnX11, OpeningAHitsFolderSelectsTheHitAndScrollsToIt) {
    std::filesystem::create_directories(start / "deep");
    for (int i = 0; i < 200; ++i) std::ofstream(start / "deep" / ("file-" + std::to_string(i) + ".txt")) << "x";
    std::ofstream(start / "deep" / "zz-target.txt") << "t";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "deep"; })) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    type_in_search_field(window_id, "zz-target");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label.starts_with("1 result"); }))
        << output();
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:reveal:0"; });

    const std::optional<DumpNode> hit = find_node([](const DumpNode& n) {
        return n.role == "row" && n.label == "zz-target.txt" && n.has_state("selected");
    });
    ASSERT_TRUE(hit) << "the hit is selected in its folder; " << output();
    const std::optional<DumpNode> rows = find_node([](const DumpNode& n) { return n.element_id == "rows"; });
    ASSERT_TRUE(rows);
    EXPECT_GE(hit->y, rows->y);
    EXPECT_LE(hit->y + hit->height, rows->y + rows->height + 1) << "the hit's row is in view";
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: deep"; }));
}

TEST_F(SearchOnX11, AScenarioSearchesWaitsSelectsAndOpensWithNothingLaunched) {
    // Anything the program launched to open a file would leave this mark.
    const std::filesystem::path bin = temp / "bin";
    const std::filesystem::path mark = temp / "launched";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << mark.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/search_steps.json"));
    RunningChild program = start_scenario(prepared, {"PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_FALSE(std::filesystem::exists(mark)) << "nothing was launched";
}

TEST_F(SearchOnX11, AContentSearchOfTheIndexedFolderAnswersFromTheIndex) {
    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
    // A word longer than ten characters, and a text whose word only starts the same way.
    std::ofstream(start / "indexed note.txt") << "the redistribution runs";
    std::ofstream(start / "indexed other.txt") << "redistributed elsewhere";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "status:index" && n.label.starts_with("Indexed · "); }))
        << label_now("status:index") << "\n" << output();
    // Made after the index, with nothing watching: a direct scan would find it too.
    std::ofstream(start / "fresh.txt") << "redistribution again";

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    // Nothing is offered: the models this window lacks have no download source in this build.
    choose_content_search(window_id);
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "redistribution"}));

    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "1 result"; }))
        << output();
    const std::vector<DumpNode> nodes = latest_nodes();
    const auto shown = [&](const std::string& name) {
        return std::ranges::any_of(nodes, [&](const DumpNode& n) { return n.role == "listitem" && n.label == name; });
    };
    EXPECT_TRUE(shown("indexed note.txt"));
    EXPECT_FALSE(shown("indexed other.txt"));
    EXPECT_FALSE(shown("fresh.txt")) << "the index answered, not the files";
    screenshot(*window, "search-long-word.png");
}

TEST_F(SearchOnX11, AContentSearchReadDirectlyBeforeTheIndexCameUpRunsAgainOnceTheIndexHasTheFolder) {
    std::ofstream(start / "note.txt") << "the zebra runs";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    // Nothing is offered: the models this window lacks have no download source in this build.
    choose_content_search(window_id);
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "zebra"}));
    const std::string read_directly = "This folder is not indexed, so only some files were read directly.";
    ASSERT_TRUE(find_node([&](const DumpNode& n) { return n.element_id == "search:note" && n.label == read_directly; }))
        << output();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "1 result"; }));
    screenshot(*window, "search-read-directly.png");

    // The settings panel names the folder and tells the running program.
    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
    const std::filesystem::path instances = temp / ("vorna-single-" + std::to_string(::getuid()));
    ASSERT_TRUE(eventually([&] {
        return platform::send_to_role(instances, platform::InstanceRole::explorer, temp / "data", "cmd:index");
    }));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "status:index" && n.label.starts_with("Indexed · "); }))
        << output();
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = latest_nodes();
        const bool note = std::ranges::any_of(nodes, [](const DumpNode& n) { return n.element_id == "search:note"; });
        const bool hit = std::ranges::any_of(nodes, [](const DumpNode& n) { return n.role == "listitem" && n.label == "note.txt"; });
        return !note && hit;
    })) << "the search ran again and the index answered it\n" << output();
    screenshot(*window, "search-from-the-index.png");
}

TEST_F(SearchOnX11, WithTheTextModelInPlaceAContentSearchFindsADocumentByMeaning) {
    // The tiny model under the text model's name, and the development
    // override naming its digest and size in place of the release's.
    const std::string model = vorna::testing::tiny_bert_gguf();
    temp.write_file("data/explorer/content-search/" + std::string(core::text_model_name), model);
    const std::filesystem::path components = temp.write_file(
        "components.json", "{\"models\": [{\"name\": \"" + std::string(core::text_model_name) + "\", \"sha256\": \"" +
                               core::sha256_hex(model) + "\", \"size\": " + std::to_string(model.size()) + "}]}");
    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
    std::ofstream(start / "river plan.txt") << "the river stone plan";
    RunningChild program = launch({start.string()}, {"VORNA_DEV_COMPONENTS=" + components.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "status:index" && n.label.starts_with("Indexed · "); }))
        << output();

    // No file holds the word: only the vectors can answer.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    choose_content_search(window_id);
    type_in_search_field(window_id, "riverstone");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "listitem" && n.label == "river plan.txt"; }))
        << output();
    screenshot(*window, "search-by-meaning.png");
}

} // namespace
} // namespace vorna::ui::e2e

// Scripted runs of the real program (VORNA_UI_SCRIPT) on the fixture's
// private X server: each run gets a fresh empty start folder and a fresh
// result path below the fixture's temporary folder, and its scenario a
// "require_isolated" step in front, so it touches nothing but the test's
// own folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui::e2e {

// The scenario files of the tests, in the source tree.
inline std::filesystem::path scenario_file(std::string_view relative) {
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / relative;
}

struct ScenarioResult {
    std::optional<int> status; // none when the time limit ran out and the program was killed
    std::string result_text;   // the result file as written; empty when there is none
    std::optional<core::json::JsonValue> result;
    std::string output; // what the program printed
};

struct PreparedScenario {
    std::filesystem::path scenario, start, result, data;
};

class ScriptedExplorer : public ExplorerOnX11 {
protected:
    // The scenario file with a "require_isolated" step in front, an empty
    // start folder, a result path and a data folder that do not exist yet.
    PreparedScenario prepare_scenario(const std::filesystem::path& scenario) {
        const std::string name = "run-" + std::to_string(++runs_);
        PreparedScenario prepared{temp / (name + ".json"), temp / (name + "-start"), temp / (name + "-result.json"),
                                  temp / (name + "-data")};
        std::filesystem::create_directories(prepared.start);
        auto document = core::json::parse_json_value(read_text(scenario));
        EXPECT_TRUE(document && document->find("steps") != nullptr) << scenario;
        if (!document) return prepared;
        for (core::json::JsonMember& member : document->as_object()) {
            if (member.key != "steps" || !member.value.is_array()) continue;
            auto& steps = member.value.as_array();
            steps.insert(steps.begin(), core::json::JsonValue(core::json::JsonObject{{"op", "require_isolated"}}));
        }
        std::ofstream(prepared.scenario) << core::json::to_json_pretty(*document).value_or("");
        return prepared;
    }

    RunningChild start_scenario(const PreparedScenario& prepared, std::vector<std::string> extra = {}) {
        extra.push_back("VORNA_UI_SCRIPT=" + prepared.scenario.string());
        extra.push_back("VORNA_UI_RESULT=" + prepared.result.string());
        extra.push_back("VORNA_DATA_DIR=" + prepared.data.string());
        return launch({prepared.start.string()}, std::move(extra));
    }

    // Waits for the end of the run (at most `limit`) and reads its result.
    ScenarioResult finish_scenario(RunningChild& program, const std::filesystem::path& result_file,
                                   std::chrono::milliseconds limit = vorna::testing::event_patience) {
        const vorna::testing::ChildResult ended = program.wait(limit);
        ScenarioResult outcome{.status = ended.exit_code, .output = output()};
        if (std::filesystem::exists(result_file)) {
            outcome.result_text = read_text(result_file);
            if (auto parsed = core::json::parse_json_value(outcome.result_text)) outcome.result = std::move(*parsed);
        }
        return outcome;
    }

    // The whole run of a scenario file, isolated.
    ScenarioResult run_scenario(const std::filesystem::path& scenario,
                                std::chrono::milliseconds limit = vorna::testing::event_patience) {
        const PreparedScenario prepared = prepare_scenario(scenario);
        RunningChild program = start_scenario(prepared);
        return finish_scenario(program, prepared.result, limit);
    }

private:
    int runs_ = 0;
};

} // namespace vorna::ui::e2e

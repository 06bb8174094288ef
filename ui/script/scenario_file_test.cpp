#include "ui/script/scenario_file.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

std::string load_text(const LoadedScenario& scenario) {
    auto steps = scenario_steps(scenario);
    return steps ? "steps: " + std::to_string(steps->size()) : steps.error();
}

TEST(ScenarioFile, EveryDocumentWithoutANonEmptyStepsArrayIsALoadFailure) {
    struct Case {
        const char* bytes;
        std::string expected;
    };
    const std::string no_steps(no_steps_text);
    const Case cases[] = {
        {R"({"steps": [{"op": "sleep"}, 3]})", "steps: 2"},
        {"{\"steps\": [{}]} \t\r\n", "steps: 1"},
        {R"({"steps": []})", no_steps},
        {R"([{"op": "sleep"}])", no_steps},
        {R"("steps")", no_steps},
        {R"({"step": [{}]})", no_steps},
        {R"({"steps": {"op": "sleep"}})", no_steps},
        {"{\"steps\": [{}]}\n{\"steps\": [{}]}", "trailing characters at line 2 column 1"},
        {"{\"steps\": [{}]} x", "trailing characters at line 1 column 17"},
        {"{\"steps\": [", "EOF while parsing a list at line 1 column 11"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(load_text(parse_scenario(c.bytes)), c.expected) << c.bytes;
}

TEST(ScenarioFile, AFileThatCannotBeReadGivesTheSystemsText) {
    vorna::testing::TempFolder temp;
    EXPECT_EQ(load_text(load_scenario((temp / "missing.json").string())), "No such file or directory (os error 2)");
    const auto folder = temp.make_folder("folder");
    EXPECT_FALSE(load_scenario(folder.string()).has_value());
    const auto file = temp.write_file("s.json", R"({"steps": [{"op": "reload"}]})");
    EXPECT_EQ(load_text(load_scenario(file.string())), "steps: 1");
}

} // namespace
} // namespace vorna::ui

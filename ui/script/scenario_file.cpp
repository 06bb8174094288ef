#include "ui/script/scenario_file.h"

#include "core/fs/bounded_read.h"
#include "core/json/json_reader.h"
#include "ui/script/isolation.h"

namespace vorna::ui {

LoadedScenario parse_scenario(std::string_view bytes) {
    auto document = core::json::parse_json_value(bytes);
    if (!document) return std::unexpected(document.error().text());
    return std::move(*document);
}

LoadedScenario load_scenario(std::string_view path) {
    auto bytes = core::read_regular_file(path, scenario_size_limit, core::FinalLink::follow);
    if (!bytes) return std::unexpected(bytes.error().display_text());
    return parse_scenario(*bytes);
}

std::expected<core::json::JsonArray, std::string> scenario_steps(const LoadedScenario& scenario) {
    if (!scenario) return std::unexpected(scenario.error());
    const core::json::JsonValue* steps = scenario->find("steps");
    if (steps == nullptr || !steps->is_array() || steps->as_array().empty()) {
        return std::unexpected(std::string(no_steps_text));
    }
    return steps->as_array();
}

} // namespace vorna::ui

// The scenario file of a scripted run (VORNA_UI_SCRIPT): read once, whole,
// and parsed as one JSON value with nothing but white space after it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json/json_value.h"

namespace vorna::ui {

inline constexpr std::string_view no_steps_text = "steps 배열이 없거나 비어 있습니다";

// The parsed document, or why it could not be had: the system's text for a
// failed read, the parser's text with its line and column for bad JSON.
using LoadedScenario = std::expected<core::json::JsonValue, std::string>;

LoadedScenario parse_scenario(std::string_view bytes);
LoadedScenario load_scenario(std::string_view path);

// The "steps" array when the document is an object holding a non-empty one;
// else the load failure's text.
std::expected<core::json::JsonArray, std::string> scenario_steps(const LoadedScenario& scenario);

} // namespace vorna::ui

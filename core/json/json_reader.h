// Parses JSON text into a JsonValue. Rules: white space (space, tab, line
// feed, carriage return) between tokens; strings must be valid UTF-8;
// nesting deeper than 128 arrays or objects is refused; only white space may
// follow the value. Errors name the line and column where they were found.
#pragma once

#include <expected>
#include <string_view>

#include "core/json/json_value.h"

namespace vorna::core::json {

inline constexpr int max_nesting = 128;

// The parsed value, each node remembering where it began in text. Repeated
// object keys are kept; the record readers decide what they mean.
std::expected<JsonValue, JsonError> parse_json_value(std::string_view text);

// The same, but a failure keeps its byte offset instead of line and column;
// for readers that go on to read records from the tree before locating errors.
std::expected<JsonValue, JsonError> parse_json_value_unlocated(std::string_view text);

} // namespace vorna::core::json

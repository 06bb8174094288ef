// Readers of single JSON values that several store records share, for the
// members whose form is not a plain record field: a 32-bit float, a choice
// that may be undecided, and a set of texts.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <string>

#include "core/json/json_value.h"

namespace vorna::core::json {

// Any JSON number, taken to the nearest 32-bit value.
std::expected<float, JsonError> json_read_f32(const JsonValue& value);

// Null as not chosen, otherwise true or false.
std::expected<std::optional<bool>, JsonError> json_read_optional_bool(const JsonValue& value);

// An array of texts as an ordered set; repeated texts collapse.
std::expected<std::set<std::string>, JsonError> json_read_string_set(const JsonValue& value);

} // namespace vorna::core::json

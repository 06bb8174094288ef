// Value readers of the updater's records: the optional-install mode and the
// version of update-settings.json, the path members of update-pending.json,
// and the optional members that the update and migration records share
// (null standing for absent).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"

namespace vorna::core {

enum class OptionalInstallMode : std::uint8_t { prompt = 0, quiet = 1 };

inline auto json_form(json::Of<OptionalInstallMode>) {
    return json::unit_variant_form<OptionalInstallMode>(
        "enum OptionalInstallMode", {{"prompt", OptionalInstallMode::prompt}, {"quiet", OptionalInstallMode::quiet}});
}

// The mode a name gives; value is what came with the name when it was an
// object's member, and anything but null there is an error.
std::expected<OptionalInstallMode, json::JsonError>
optional_install_mode_from_name(std::string_view name, const json::JsonValue* value = nullptr);

// A version number: a whole JSON number from 0 to 2^32 - 1.
std::expected<std::uint32_t, json::JsonError> u32_from_json_value(const json::JsonValue& value);

// A path member: a JSON string taken byte for byte.
std::expected<std::filesystem::path, json::JsonError> json_read_path(const json::JsonValue& value);

// Null as absent, otherwise a string.
std::expected<std::optional<std::string>, json::JsonError> json_read_optional_string(const json::JsonValue& value);

// Null as absent, otherwise an array of strings.
std::expected<std::optional<std::vector<std::string>>, json::JsonError>
json_read_optional(const json::JsonValue& value);

// A non-negative whole JSON number (never a float such as 1.0); none for
// anything else, a missing value included.
std::optional<std::uint64_t> json_whole_number(const json::JsonValue* value);

// The member's text when the object has that member as a string.
const std::string* json_string_member(const json::JsonValue& object, std::string_view name);

} // namespace vorna::core

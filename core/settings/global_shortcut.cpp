#include "core/settings/global_shortcut.h"

namespace vorna::core {

json::JsonError shortcut_parse_error(const json::JsonValue& at, std::string_view text) {
    return json::error_at(at, std::string(shortcut_parse_error_prefix) + std::string(text));
}

std::expected<KeyCombination, json::JsonError> KeyCombinationTextForm::read(const json::JsonValue& value) const {
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
    auto combination = parse_key_combination(value.as_string());
    if (!combination) return std::unexpected(shortcut_parse_error(value, value.as_string()));
    return std::move(*combination);
}

void KeyCombinationTextForm::write(json::JsonWriter& writer, const KeyCombination& combination) const {
    writer.string(combination.to_text());
}

std::expected<std::optional<KeyCombination>, json::JsonError>
read_optional_shortcut_value(const json::JsonValue& value) {
    return json::from_json_value<std::optional<KeyCombination>>(value);
}

} // namespace vorna::core

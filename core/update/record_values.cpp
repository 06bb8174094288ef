#include "core/update/record_values.h"

namespace vorna::core {

std::expected<OptionalInstallMode, json::JsonError> optional_install_mode_from_name(std::string_view name,
                                                                                    const json::JsonValue* value) {
    if (value != nullptr && !value->is_null()) return std::unexpected(json::invalid_type(*value, "unit variant"));
    const auto& form = json::form_of<OptionalInstallMode>();
    if (auto mode = form.from_name(name)) return *mode;
    return std::unexpected(form.unknown(name, value != nullptr ? value->source_offset() : json::no_offset));
}

std::expected<std::uint32_t, json::JsonError> u32_from_json_value(const json::JsonValue& value) {
    return json::from_json_value<std::uint32_t>(value);
}

std::expected<std::filesystem::path, json::JsonError> json_read_path(const json::JsonValue& value) {
    return json::read_json<std::filesystem::path>(value);
}

std::expected<std::optional<std::string>, json::JsonError> json_read_optional_string(const json::JsonValue& value) {
    return json::read_json<std::optional<std::string>>(value);
}

std::expected<std::optional<std::vector<std::string>>, json::JsonError>
json_read_optional(const json::JsonValue& value) {
    return json::read_json<std::optional<std::vector<std::string>>>(value);
}

std::optional<std::uint64_t> json_whole_number(const json::JsonValue* value) {
    if (value == nullptr || value->kind() != json::JsonValue::Kind::unsigned_integer) return std::nullopt;
    return value->as_unsigned();
}

const std::string* json_string_member(const json::JsonValue& object, std::string_view name) {
    const json::JsonValue* value = object.find(name);
    return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

} // namespace vorna::core

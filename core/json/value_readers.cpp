#include "core/json/value_readers.h"

#include <vector>

#include "core/json/json_form.h"

namespace vorna::core::json {

std::expected<float, JsonError> json_read_f32(const JsonValue& value) { return read_json<float>(value); }

std::expected<std::optional<bool>, JsonError> json_read_optional_bool(const JsonValue& value) {
    return read_json<std::optional<bool>>(value);
}

std::expected<std::set<std::string>, JsonError> json_read_string_set(const JsonValue& value) {
    auto items = read_json<std::vector<std::string>>(value);
    if (!items) return std::unexpected(std::move(items.error()));
    return std::set<std::string>(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
}

} // namespace vorna::core::json

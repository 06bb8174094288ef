#include "core/json/json_form.h"

#include <fmt/format.h>

#include "core/text/debug_form.h"
#include "core/text/number_text.h"

namespace vorna::core::json {

std::string unexpected_text(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::null: return "null";
    case JsonValue::Kind::boolean: return fmt::format("boolean `{}`", value.as_bool());
    case JsonValue::Kind::unsigned_integer: return fmt::format("integer `{}`", value.as_unsigned());
    case JsonValue::Kind::signed_integer: return fmt::format("integer `{}`", value.as_signed());
    case JsonValue::Kind::floating: return fmt::format("floating point `{}`", float_text(value.as_floating()));
    case JsonValue::Kind::string: return "string " + debug_quoted(value.as_string());
    case JsonValue::Kind::array: return "sequence";
    case JsonValue::Kind::object: return "map";
    }
    return "value";
}

JsonError error_at(const JsonValue& value, std::string message) {
    return JsonError{.message = std::move(message), .offset = value.source_offset()};
}

JsonError invalid_type(const JsonValue& value, std::string_view expected) {
    return error_at(value, fmt::format("invalid type: {}, expected {}", unexpected_text(value), expected));
}

JsonError invalid_value(const JsonValue& value, std::string_view expected) {
    return error_at(value, fmt::format("invalid value: {}, expected {}", unexpected_text(value), expected));
}

JsonError invalid_length(std::size_t length, std::string_view expected, const JsonValue& at) {
    return error_at(at, fmt::format("invalid length {}, expected {}", length, expected));
}

JsonError missing_field(std::string_view key, const JsonValue& at) {
    return error_at(at, fmt::format("missing field `{}`", key));
}

JsonError duplicate_field(std::string_view key, std::size_t offset) {
    return JsonError{.message = fmt::format("duplicate field `{}`", key), .offset = offset};
}

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> known, std::size_t offset) {
    std::string message = fmt::format("unknown variant `{}`, ", name);
    if (known.empty()) {
        message += "there are no variants";
    } else if (known.size() == 1) {
        message += fmt::format("expected `{}`", known[0]);
    } else if (known.size() == 2) {
        message += fmt::format("expected `{}` or `{}`", known[0], known[1]);
    } else {
        message += "expected one of ";
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (i > 0) message += ", ";
            message += fmt::format("`{}`", known[i]);
        }
    }
    return JsonError{.message = std::move(message), .offset = offset};
}

std::string_view integer_expecting(bool is_signed, int bits) {
    switch (bits) {
    case 8: return is_signed ? "i8" : "u8";
    case 16: return is_signed ? "i16" : "u16";
    case 32: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
    }
}

} // namespace vorna::core::json

#include "core/json/json_value.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/text/debug_form.h"
#include "core/text/number_text.h"

namespace vorna::core::json {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(std::nullptr_t) {}
JsonValue::JsonValue(bool value) : data_(value) {}
JsonValue::JsonValue(double value) : data_(value) {}
JsonValue::JsonValue(std::string value) : data_(std::move(value)) {}
JsonValue::JsonValue(std::string_view value) : data_(std::string(value)) {}
JsonValue::JsonValue(const char* value) : data_(std::string(value)) {}
JsonValue::JsonValue(JsonArray items) : data_(std::move(items)) {}
JsonValue::JsonValue(JsonObject members) : data_(std::move(members)) {}
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

bool JsonValue::is_number() const {
    auto k = kind();
    return k == Kind::unsigned_integer || k == Kind::signed_integer || k == Kind::floating;
}

double JsonValue::as_double() const {
    switch (kind()) {
    case Kind::unsigned_integer: return static_cast<double>(as_unsigned());
    case Kind::signed_integer: return static_cast<double>(as_signed());
    default: return as_floating();
    }
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& members = as_object();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->key == key) return &it->value;
    }
    return nullptr;
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.data_ == b.data_; }

std::string JsonError::text() const {
    if (!has_position()) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

void locate_error(JsonError& error, std::string_view text) {
    if (error.offset == no_offset) return;
    std::size_t end = std::min(error.offset, text.size());
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < end; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 0;
        } else if (!base::is_continuation_byte(text[i])) {
            ++column; // count characters, not the continuation bytes of one
        }
    }
    // The character at fault counts itself; at the end of the text there is none.
    if (end < text.size()) ++column;
    error.line = line;
    error.column = column;
    error.offset = no_offset;
}

void append_debug_form(std::string& out, const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::null: out += "Null"; break;
    case JsonValue::Kind::boolean: out += value.as_bool() ? "Bool(true)" : "Bool(false)"; break;
    case JsonValue::Kind::unsigned_integer: out += fmt::format("Number({})", value.as_unsigned()); break;
    case JsonValue::Kind::signed_integer: out += fmt::format("Number({})", value.as_signed()); break;
    case JsonValue::Kind::floating: out += fmt::format("Number({})", float_text(value.as_floating())); break;
    case JsonValue::Kind::string:
        out += "String(";
        append_debug_quoted(out, value.as_string());
        out += ')';
        break;
    case JsonValue::Kind::array: {
        out += "Array [";
        bool first = true;
        for (const auto& item : value.as_array()) {
            if (!first) out += ", ";
            first = false;
            append_debug_form(out, item);
        }
        out += ']';
        break;
    }
    case JsonValue::Kind::object: {
        out += "Object {";
        bool first = true;
        for (const auto& member : value.as_object()) {
            if (!first) out += ", ";
            first = false;
            append_debug_quoted(out, member.key);
            out += ": ";
            append_debug_form(out, member.value);
        }
        out += '}';
        break;
    }
    }
}

} // namespace vorna::core::json

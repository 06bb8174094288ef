#include "core/json/json_writer.h"

#include <cmath>

#include "base/utf8.h"
#include "core/text/number_text.h"

namespace vorna::core::json {

JsonWriter::JsonWriter(JsonStyle style) : style_(style) { out_.reserve(128); }

void JsonWriter::indent() { out_.append(2 * has_entries_.size(), ' '); }

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_entries_.empty()) return; // the top-level value
    bool first = !has_entries_.back();
    has_entries_.back() = true;
    if (style_ == JsonStyle::pretty) {
        out_ += first ? "\n" : ",\n";
        indent();
    } else if (!first) {
        out_ += ',';
    }
}

void JsonWriter::open(char bracket) {
    before_value();
    out_ += bracket;
    has_entries_.push_back(false);
}

void JsonWriter::close(char bracket) {
    bool had_entries = has_entries_.back();
    has_entries_.pop_back();
    if (had_entries && style_ == JsonStyle::pretty) {
        out_ += '\n';
        indent();
    }
    out_ += bracket;
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += style_ == JsonStyle::pretty ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void JsonWriter::signed_integer(std::int64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void JsonWriter::floating(double value) {
    before_value();
    if (std::isfinite(value)) {
        append_float(out_, value);
    } else {
        out_ += "null";
    }
}

void JsonWriter::floating(float value) {
    before_value();
    if (std::isfinite(value)) {
        append_float(out_, value);
    } else {
        out_ += "null";
    }
}

void JsonWriter::string(std::string_view text, std::string_view invalid_message) {
    if (!base::is_valid_utf8(text)) fail(std::string(invalid_message));
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::value(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::null: null(); break;
    case JsonValue::Kind::boolean: boolean(value.as_bool()); break;
    case JsonValue::Kind::unsigned_integer: unsigned_integer(value.as_unsigned()); break;
    case JsonValue::Kind::signed_integer: signed_integer(value.as_signed()); break;
    case JsonValue::Kind::floating: floating(value.as_floating()); break;
    case JsonValue::Kind::string: string(value.as_string()); break;
    case JsonValue::Kind::array:
        begin_array();
        for (const auto& item : value.as_array()) this->value(item);
        end_array();
        break;
    case JsonValue::Kind::object:
        begin_object();
        for (const auto& member : value.as_object()) {
            key(member.key);
            this->value(member.value);
        }
        end_object();
        break;
    }
}

void JsonWriter::fail(std::string message) {
    if (!error_) error_ = JsonError{.message = std::move(message)};
}

std::expected<std::string, JsonError> JsonWriter::take() {
    if (error_) return std::unexpected(*error_);
    return std::move(out_);
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out.append(text, run);
    out += '"';
}

namespace {
std::expected<std::string, JsonError> write_value(const JsonValue& value, JsonStyle style) {
    JsonWriter writer(style);
    writer.value(value);
    return writer.take();
}
} // namespace

std::expected<std::string, JsonError> to_json_pretty(const JsonValue& value) {
    return write_value(value, JsonStyle::pretty);
}
std::expected<std::string, JsonError> to_json_compact(const JsonValue& value) {
    return write_value(value, JsonStyle::compact);
}

} // namespace vorna::core::json

// Writes JSON text in one of two layouts:
//  - pretty (state files): two spaces of indent per level, each member or
//    element on its own line, "key": value, "{}" and "[]" when empty, no line
//    break after the last bracket;
//  - compact (journals and lists): no white space at all.
// Strings escape the quotation mark, the backslash and control characters
// (\b \t \n \f \r, others as \u00xx); everything else, non-ASCII included,
// is written as it is. Floats are the shortest text that reads back to the
// same value, with ".0" after a whole number.
//
// The first failure (a text that is not valid UTF-8, a value without a JSON
// form) is kept and reported by take(); writing after it is harmless.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"

namespace vorna::core::json {

enum class JsonStyle { pretty, compact };

class JsonWriter {
public:
    explicit JsonWriter(JsonStyle style);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member of the current object.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void floating(double value); // not finite: null, as JSON has no such numbers
    void floating(float value);
    // A text that must be valid UTF-8; invalid_message is the failure otherwise.
    void string(std::string_view text, std::string_view invalid_message = "text contains invalid UTF-8 characters");
    void value(const JsonValue& value);

    void fail(std::string message);
    bool failed() const { return error_.has_value(); }

    // The text written, or the first failure.
    std::expected<std::string, JsonError> take();

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void indent();

    JsonStyle style_;
    std::string out_;
    std::vector<bool> has_entries_; // one per open object or array
    bool after_key_ = false;
    std::optional<JsonError> error_;
};

// Appends text as a JSON string, quotation marks included.
void append_json_string(std::string& out, std::string_view text);

// A value as a whole document; fails only for a text that is not valid UTF-8.
std::expected<std::string, JsonError> to_json_pretty(const JsonValue& value);
std::expected<std::string, JsonError> to_json_compact(const JsonValue& value);

} // namespace vorna::core::json

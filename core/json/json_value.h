// The generic JSON document tree: null, booleans, numbers (unsigned, signed
// or floating), strings, arrays and objects. Objects keep their members in
// document order, duplicates included, because whether a repeated key is an
// error or "the later entry wins" depends on the record being read, not on
// the document.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna::core::json {

inline constexpr std::size_t no_offset = std::numeric_limits<std::size_t>::max();

struct JsonMember;
class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
public:
    enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

    JsonValue();
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    // Integers keep their sign: a negative value is signed, any other unsigned.
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    JsonValue(I value) : data_(make_integer(value)) {}
    JsonValue(double value);
    JsonValue(std::string value);
    JsonValue(std::string_view value);
    JsonValue(const char* value);
    JsonValue(JsonArray items);
    JsonValue(JsonObject members);

    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::null; }
    bool is_bool() const { return kind() == Kind::boolean; }
    bool is_number() const;
    bool is_string() const { return kind() == Kind::string; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_object() const { return kind() == Kind::object; }

    // Accessors for the kind at hand; calling one for another kind is a bug.
    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
    double as_floating() const { return std::get<double>(data_); }
    // Any number as a 64-bit float (integers are converted).
    double as_double() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const JsonArray& as_array() const { return std::get<JsonArray>(data_); }
    JsonArray& as_array() { return std::get<JsonArray>(data_); }
    const JsonObject& as_object() const { return std::get<JsonObject>(data_); }
    JsonObject& as_object() { return std::get<JsonObject>(data_); }

    // The value of the last member named key, or null when there is none or
    // this is not an object.
    const JsonValue* find(std::string_view key) const;

    // Where the value began in the text it was parsed from (a byte offset),
    // or no_offset for a value that was built or copied without a source.
    std::size_t source_offset() const { return offset_; }
    void set_source_offset(std::size_t offset) { offset_ = offset; }

    // Same kind and content; member order and duplicates count, positions do not.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    using Data =
        std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray, JsonObject>;

    // Defined below JsonMember: building a Data needs every alternative complete.
    template <class I> static Data make_integer(I value);

    Data data_;
    std::size_t offset_ = no_offset;
};

struct JsonMember {
    std::string key;
    JsonValue value;
    std::size_t key_offset = no_offset; // where the key began in the source text
    friend bool operator==(const JsonMember& a, const JsonMember& b) {
        return a.key == b.key && a.value == b.value;
    }
};

template <class I> JsonValue::Data JsonValue::make_integer(I value) {
    if constexpr (std::is_signed_v<I>) {
        if (value < 0) return Data(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(value));
    }
    return Data(std::in_place_type<std::uint64_t>, static_cast<std::uint64_t>(value));
}

// An error of the reader or writer. Errors found in a text carry a position;
// those found in a value built in memory carry none.
struct JsonError {
    std::string message;
    std::size_t line = 0;   // one-based; 0 when the position is unknown
    std::size_t column = 0; // characters up to and including the one at fault
    // While a text is being read: the byte offset of the fault, turned into
    // line and column by the function that still holds the text.
    std::size_t offset = no_offset;

    // The message, then " at line L column C" when the position is known.
    std::string text() const;
    bool has_position() const { return line != 0; }
};

// The form messages show a value in: Null, Bool(true), Number(5),
// Number(2.5), String("x"), Array [..], Object {"key": ..}.
void append_debug_form(std::string& out, const JsonValue& value);

// Turns the byte offset of an error into its line and column within text.
void locate_error(JsonError& error, std::string_view text);

} // namespace vorna::core::json

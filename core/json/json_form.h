// How typed values are read from and written to JSON. Every type has one
// "form": an object with
//   std::expected<T, JsonError> read(const JsonValue&) const;
//   void write(JsonWriter&, const T&) const;
// Booleans, integers, floats, texts, paths, optionals, lists, maps and
// JsonValue have built-in forms here. A type of our own declares its form
// beside itself as a function found by argument-dependent lookup,
//   inline auto json_form(json::Of<MyType>) { return json::record<MyType>(...); }
// (see json_record.h for records and enumerations). The form is built once
// and kept.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"

namespace vorna::core::json {

// The tag through which a type's declared json_form is found.
template <class T> struct Of {};

// ---- Reader errors. Each takes the value (or offset) it is about, so that
// errors found in a text can name their line and column.

// "invalid type: {what the value is}, expected {expected}"
JsonError invalid_type(const JsonValue& value, std::string_view expected);
// "invalid value: {what the value is}, expected {expected}"
JsonError invalid_value(const JsonValue& value, std::string_view expected);
// "invalid length {length}, expected {expected}"
JsonError invalid_length(std::size_t length, std::string_view expected, const JsonValue& at);
// "missing field `{key}`"
JsonError missing_field(std::string_view key, const JsonValue& at);
// "duplicate field `{key}`"
JsonError duplicate_field(std::string_view key, std::size_t offset);
// "unknown variant `{name}`, expected one of `a`, `b`" (or "expected `a`",
// "expected `a` or `b`" for one or two names)
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> known, std::size_t offset);
// An error with a message of the caller's own.
JsonError error_at(const JsonValue& value, std::string message);
// How the reader names a value in its errors: null, boolean `true`,
// integer `5`, floating point `7.0`, string "x", sequence, map.
std::string unexpected_text(const JsonValue& value);

// ---- Built-in forms.

template <class T> struct JsonForm {
    static constexpr bool built_in = false;
};

template <class T> concept HasBuiltInForm = JsonForm<T>::built_in;
template <class T> concept HasDeclaredForm = requires { json_form(Of<T>{}); };

// The form of T: built in, or declared beside T.
template <class T> const auto& form_of() {
    if constexpr (HasBuiltInForm<T>) {
        static const JsonForm<T> form;
        return form;
    } else {
        static_assert(HasDeclaredForm<T>, "declare `auto json_form(json::Of<T>)` beside the type");
        // Never destroyed: a store may still be read or written on a thread
        // that outlives main (a trash or a search still running at exit).
        static const auto& form = *new auto(json_form(Of<T>{}));
        return form;
    }
}

template <class T> std::expected<T, JsonError> read_json(const JsonValue& value) { return form_of<T>().read(value); }
template <class T> void write_json(JsonWriter& writer, const T& value) { form_of<T>().write(writer, value); }

template <> struct JsonForm<bool> {
    static constexpr bool built_in = true;
    std::expected<bool, JsonError> read(const JsonValue& value) const {
        if (!value.is_bool()) return std::unexpected(invalid_type(value, "a boolean"));
        return value.as_bool();
    }
    void write(JsonWriter& writer, bool value) const { writer.boolean(value); }
};

std::string_view integer_expecting(bool is_signed, int bits);

// Integers: whole JSON numbers within the type's range. A float such as 7.0
// is the wrong type, a negative number for an unsigned type the wrong value.
template <class I>
    requires(std::integral<I> && !std::same_as<I, bool>)
struct JsonForm<I> {
    static constexpr bool built_in = true;
    static constexpr std::string_view expecting() {
        return integer_expecting(std::is_signed_v<I>, std::numeric_limits<I>::digits + std::is_signed_v<I>);
    }
    std::expected<I, JsonError> read(const JsonValue& value) const {
        using Limits = std::numeric_limits<I>;
        if (value.kind() == JsonValue::Kind::unsigned_integer) {
            if (value.as_unsigned() <= static_cast<std::uint64_t>(Limits::max())) return static_cast<I>(value.as_unsigned());
        } else if (value.kind() == JsonValue::Kind::signed_integer) {
            if constexpr (std::is_signed_v<I>) {
                if (value.as_signed() >= static_cast<std::int64_t>(Limits::min())) return static_cast<I>(value.as_signed());
            }
        } else {
            return std::unexpected(invalid_type(value, expecting()));
        }
        return std::unexpected(invalid_value(value, expecting()));
    }
    void write(JsonWriter& writer, I value) const {
        if constexpr (std::is_signed_v<I>) {
            writer.signed_integer(value);
        } else {
            writer.unsigned_integer(value);
        }
    }
};

// Floats accept any JSON number; a 32-bit float takes the nearest value.
template <std::floating_point F> struct JsonForm<F> {
    static constexpr bool built_in = true;
    std::expected<F, JsonError> read(const JsonValue& value) const {
        if (!value.is_number()) return std::unexpected(invalid_type(value, sizeof(F) == 4 ? "f32" : "f64"));
        return static_cast<F>(value.as_double());
    }
    void write(JsonWriter& writer, F value) const { writer.floating(value); }
};

template <> struct JsonForm<std::string> {
    static constexpr bool built_in = true;
    std::expected<std::string, JsonError> read(const JsonValue& value) const {
        if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
        return value.as_string();
    }
    void write(JsonWriter& writer, const std::string& value) const { writer.string(value); }
};

template <> struct JsonForm<std::filesystem::path> {
    static constexpr bool built_in = true;
    std::expected<std::filesystem::path, JsonError> read(const JsonValue& value) const {
        if (!value.is_string()) return std::unexpected(invalid_type(value, "path string"));
        return std::filesystem::path(value.as_string());
    }
    void write(JsonWriter& writer, const std::filesystem::path& value) const {
        writer.string(value.native(), "path contains invalid UTF-8 characters");
    }
};

template <> struct JsonForm<JsonValue> {
    static constexpr bool built_in = true;
    std::expected<JsonValue, JsonError> read(const JsonValue& value) const { return value; }
    void write(JsonWriter& writer, const JsonValue& value) const { writer.value(value); }
};

// Null, or the value.
template <class T> struct JsonForm<std::optional<T>> {
    static constexpr bool built_in = true;
    std::expected<std::optional<T>, JsonError> read(const JsonValue& value) const {
        if (value.is_null()) return std::optional<T>();
        auto inner = read_json<T>(value);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return std::optional<T>(std::move(*inner));
    }
    void write(JsonWriter& writer, const std::optional<T>& value) const {
        if (value) {
            write_json(writer, *value);
        } else {
            writer.null();
        }
    }
};

template <class T> struct JsonForm<std::vector<T>> {
    static constexpr bool built_in = true;
    std::expected<std::vector<T>, JsonError> read(const JsonValue& value) const {
        if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
        std::vector<T> items;
        items.reserve(value.as_array().size());
        for (const auto& item : value.as_array()) {
            auto read = read_json<T>(item);
            if (!read) return std::unexpected(std::move(read.error()));
            items.push_back(std::move(*read));
        }
        return items;
    }
    void write(JsonWriter& writer, const std::vector<T>& items) const {
        writer.begin_array();
        for (const auto& item : items) write_json(writer, item);
        writer.end_array();
    }
};

// Map keys are texts, or an enumeration written by its name.
template <class K> std::expected<K, JsonError> read_map_key(const JsonMember& member) {
    if constexpr (std::same_as<K, std::string>) {
        return member.key;
    } else {
        auto key = form_of<K>().from_name(member.key);
        if (!key) return std::unexpected(form_of<K>().unknown(member.key, member.key_offset));
        return *key;
    }
}

template <class K> void write_map_key(JsonWriter& writer, const K& key) {
    if constexpr (std::same_as<K, std::string>) {
        writer.key(key);
    } else {
        auto name = form_of<K>().name_of(key);
        if (!name) writer.fail("map key without a name");
        writer.key(name.value_or(""));
    }
}

// An object whose members become the map's entries; when a key comes twice
// the later entry wins.
template <class Map> struct MapForm {
    static constexpr bool built_in = true;
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;
    std::expected<Map, JsonError> read(const JsonValue& value) const {
        if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
        Map map;
        for (const auto& member : value.as_object()) {
            auto key = read_map_key<Key>(member);
            if (!key) return std::unexpected(std::move(key.error()));
            auto item = read_json<Value>(member.value);
            if (!item) return std::unexpected(std::move(item.error()));
            map.insert_or_assign(std::move(*key), std::move(*item));
        }
        return map;
    }
    void write(JsonWriter& writer, const Map& map) const {
        writer.begin_object();
        for (const auto& [key, item] : map) {
            write_map_key(writer, key);
            write_json(writer, item);
        }
        writer.end_object();
    }
};

template <class K, class V, class C, class A> struct JsonForm<std::map<K, V, C, A>> : MapForm<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct JsonForm<std::unordered_map<K, V, H, E, A>> : MapForm<std::unordered_map<K, V, H, E, A>> {};

// ---- Whole documents.

// Reads T from a text; errors name their line and column.
template <class T> std::expected<T, JsonError> from_json_slice(std::string_view text) {
    auto value = parse_json_value_unlocated(text);
    std::expected<T, JsonError> result = value ? read_json<T>(*value) : std::unexpected(std::move(value.error()));
    if (!result) locate_error(result.error(), text);
    return result;
}

// Reads T from a value already parsed; errors carry no position.
template <class T> std::expected<T, JsonError> from_json_value(const JsonValue& value) {
    auto result = read_json<T>(value);
    if (!result) result.error().offset = no_offset;
    return result;
}

template <class T> std::expected<std::string, JsonError> to_json_pretty(const T& value) {
    JsonWriter writer(JsonStyle::pretty);
    write_json(writer, value);
    return writer.take();
}

template <class T> std::expected<std::string, JsonError> to_json_compact(const T& value) {
    JsonWriter writer(JsonStyle::compact);
    write_json(writer, value);
    return writer.take();
}

} // namespace vorna::core::json

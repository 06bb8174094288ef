// The forms in which messages and logs show values: texts in double quotes
// with escapes, optional values as None or Some(...), lists in square
// brackets, pairs in parentheses, records as Name { field: value }, and
// floats that always show a decimal point. One formatter, so every message
// that quotes a value spells it the same way.
//
//   debug_form(std::optional<std::string>("x"))        -> Some("x")
//   debug_form(std::vector<std::string>{"a", "b"})     -> ["a", "b"]
//   debug_form(std::pair{1, 2.5})                      -> (1, 2.5)
//   DebugRecord(out, "Dropped").field("copied", true)  -> Dropped { copied: true }
//
// A type of its own gets a form by declaring, beside the type,
//   void append_debug_form(std::string& out, const MyType& value);
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/text/number_text.h"

namespace vorna::core {

// The text in double quotes; the quotation mark, the backslash, line feed,
// carriage return and tab are escaped with a backslash, every other control
// character (U+0000 to U+001F, U+007F to U+009F) as \u{hex}. Bytes that are
// not valid UTF-8 show as U+FFFD.
void append_debug_quoted(std::string& out, std::string_view text);
std::string debug_quoted(std::string_view text);

template <class T> void append_debug(std::string& out, const T& value);

namespace debug_detail {

template <class T> concept TextLike = std::convertible_to<const T&, std::string_view>;

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> concept TupleLike = requires { std::tuple_size<T>::value; } && !std::ranges::range<T>;

template <class T> concept MapLike = std::ranges::range<T> && requires {
    typename T::key_type;
    typename T::mapped_type;
};

template <class T> concept HasOwnForm = requires(std::string& out, const T& value) { append_debug_form(out, value); };

} // namespace debug_detail

template <class T> void append_debug(std::string& out, const T& value) {
    using namespace debug_detail;
    if constexpr (HasOwnForm<T>) {
        append_debug_form(out, value);
    } else if constexpr (std::same_as<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::same_as<T, char>) {
        append_debug_quoted(out, std::string_view(&value, 1)); // shown as a one-letter text
    } else if constexpr (std::integral<T>) {
        out += std::to_string(value);
    } else if constexpr (std::floating_point<T>) {
        if constexpr (std::same_as<T, float>) {
            append_float(out, value);
        } else {
            append_float(out, static_cast<double>(value));
        }
    } else if constexpr (TextLike<T>) {
        append_debug_quoted(out, std::string_view(value));
    } else if constexpr (IsOptional<T>::value) {
        if (!value) {
            out += "None";
        } else {
            out += "Some(";
            append_debug(out, *value);
            out += ')';
        }
    } else if constexpr (MapLike<T>) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value) {
            if (!first) out += ", ";
            first = false;
            append_debug(out, key);
            out += ": ";
            append_debug(out, item);
        }
        out += '}';
    } else if constexpr (std::ranges::range<T>) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ", ";
            first = false;
            append_debug(out, item);
        }
        out += ']';
    } else if constexpr (TupleLike<T>) {
        out += '(';
        std::apply(
            [&out](const auto&... items) {
                bool first = true;
                ((out += first ? "" : ", ", first = false, append_debug(out, items)), ...);
            },
            value);
        out += ')';
    } else {
        static_assert(HasOwnForm<T>, "declare append_debug_form(std::string&, const T&) for this type");
    }
}

template <class T> std::string debug_form(const T& value) {
    std::string out;
    append_debug(out, value);
    return out;
}

// Builds the form of a record or of an enumeration variant with fields:
// Name { a: 1, b: "x" }, or the bare Name when no field is added.
class DebugRecord {
public:
    DebugRecord(std::string& out, std::string_view name) : out_(out) { out_ += name; }
    template <class T> DebugRecord& field(std::string_view name, const T& value) {
        out_ += first_ ? " { " : ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        append_debug(out_, value);
        return *this;
    }
    ~DebugRecord() {
        if (!first_) out_ += " }";
    }
    DebugRecord(const DebugRecord&) = delete;
    DebugRecord& operator=(const DebugRecord&) = delete;

private:
    std::string& out_;
    bool first_ = true;
};

// Builds the form of a variant with unnamed values: Name(a, b).
class DebugTuple {
public:
    DebugTuple(std::string& out, std::string_view name) : out_(out) { out_ += name; }
    template <class T> DebugTuple& value(const T& item) {
        out_ += first_ ? "(" : ", ";
        first_ = false;
        append_debug(out_, item);
        return *this;
    }
    ~DebugTuple() {
        if (!first_) out_ += ')';
    }
    DebugTuple(const DebugTuple&) = delete;
    DebugTuple& operator=(const DebugTuple&) = delete;

private:
    std::string& out_;
    bool first_ = true;
};

} // namespace vorna::core

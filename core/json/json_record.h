// Records and enumerations declared once as a table, used both to read them
// (from an object, or from an array of the values in declared order) and to
// write them (an object with every member in declared order).
//
//   struct Recent { std::string path; double time = 0; };
//   struct Recents { std::vector<Recent> items; std::uint64_t limit = 200; };
//   enum class Theme { system, light, dark };
//   struct Prefs { Theme theme = Theme::system; std::optional<std::string> shortcut; };
//
//   // Beside the types, in their namespace:
//   inline auto json_form(json::Of<Recent>) {
//       return json::record<Recent>("struct Recent",
//                                   json::field("path", &Recent::path),   // required
//                                   json::field("time", &Recent::time));
//   }
//   inline auto json_form(json::Of<Recents>) {
//       return json::record<Recents>("struct Recents",
//                                    json::field("items", &Recents::items, json::record_default),
//                                    json::field("limit", &Recents::limit, 200));
//   }
//   inline auto json_form(json::Of<Theme>) {
//       return json::enumeration<Theme>("enum Theme", {{"system", Theme::system},
//                                                      {"light", Theme::light},
//                                                      {"dark", Theme::dark}});
//   }
//   inline auto json_form(json::Of<Prefs>) {
//       return json::record<Prefs>("struct Prefs",
//                                  json::field("theme", &Prefs::theme, Theme::system),
//                                  // optional: missing or null reads as none; left out when none
//                                  json::field("shortcut", &Prefs::shortcut).omit_when_none());
//   }
//
//   auto recents = json::from_json_slice<Recents>(text);   // or load_json_file<Recents>(path)
//   auto text = json::to_json_pretty(*recents);
//
// Reading rules: keys match exactly; unknown members are skipped; a field
// named twice is "duplicate field `key`"; a field that did not appear takes
// its default (a given value, the record's default value, or none for an
// optional) or is "missing field `key`", reported for the first such field
// in declared order. The array form may leave out trailing fields that have
// defaults; fewer values is "invalid length N, expected struct X with K
// elements", more is "invalid length N, expected fewer elements in array".
// An enumeration is its name as a string, or an object whose only member is
// the name with null as its value.
#pragma once

#include <array>
#include <initializer_list>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_form.h"

namespace vorna::core::json {

// Marks a field whose default is the member's value in a default-made record.
struct RecordDefault {};
inline constexpr RecordDefault record_default{};

template <class T> struct IsOptionalMember : std::false_type {};
template <class T> struct IsOptionalMember<std::optional<T>> : std::true_type {};

template <class T, class M> class Field {
public:
    enum class Missing : std::uint8_t { required, none, given, record };

    Field(std::string_view key, M T::*member, Missing missing, std::optional<M> fallback = std::nullopt)
        : key_(key), member_(member), missing_(missing), fallback_(std::move(fallback)) {}

    // An optional member without a value is left out instead of written as null.
    Field omit_when_none() const
        requires IsOptionalMember<M>::value
    {
        Field copy = *this;
        copy.omit_none_ = true;
        return copy;
    }

    std::string_view key() const { return key_; }

    std::optional<JsonError> read_into(T& record, const JsonValue& value) const {
        auto read = read_json<M>(value);
        if (!read) return std::move(read.error());
        record.*member_ = std::move(*read);
        return std::nullopt;
    }

    // Gives the member its default; false when the field is required.
    bool apply_default(T& record) const {
        switch (missing_) {
        case Missing::required: return false;
        case Missing::none: record.*member_ = M{}; return true;
        case Missing::given: record.*member_ = *fallback_; return true;
        case Missing::record: return true; // the default-made record already holds it
        }
        return false;
    }

    void write(JsonWriter& writer, const T& record) const {
        const M& value = record.*member_;
        if constexpr (IsOptionalMember<M>::value) {
            if (omit_none_ && !value) return;
        }
        writer.key(key_);
        write_json(writer, value);
    }

private:
    std::string_view key_;
    M T::*member_;
    Missing missing_;
    std::optional<M> fallback_;
    bool omit_none_ = false;
};

// A required field; an optional member defaults to none.
template <class T, class M> Field<T, M> field(std::string_view key, M T::*member) {
    using Missing = typename Field<T, M>::Missing;
    return Field<T, M>(key, member, IsOptionalMember<M>::value ? Missing::none : Missing::required);
}

// A field with a default: a value of the member's type, or record_default.
template <class T, class M, class D> Field<T, M> field(std::string_view key, M T::*member, D&& fallback) {
    using Missing = typename Field<T, M>::Missing;
    if constexpr (std::same_as<std::remove_cvref_t<D>, RecordDefault>) {
        return Field<T, M>(key, member, Missing::record);
    } else {
        return Field<T, M>(key, member, Missing::given, M(std::forward<D>(fallback)));
    }
}

template <class T, class... Fields> class Record {
public:
    static_assert(sizeof...(Fields) > 0, "a record has at least one field");
    static constexpr std::size_t count = sizeof...(Fields);

    Record(std::string_view expecting, Fields... fields) : expecting_(expecting), fields_(std::move(fields)...) {}

    // How errors name the record, for example "struct Settings".
    std::string_view expecting() const { return expecting_; }

    std::expected<T, JsonError> read(const JsonValue& value) const {
        if (value.is_object()) return read_object(value);
        if (value.is_array()) return read_array(value);
        return std::unexpected(invalid_type(value, expecting_));
    }

    void write(JsonWriter& writer, const T& record) const {
        writer.begin_object();
        std::apply([&](const auto&... field) { (field.write(writer, record), ...); }, fields_);
        writer.end_object();
    }

private:
    template <class F> void for_each_field(F&& visit) const {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (visit(std::get<I>(fields_), I), ...);
        }(std::index_sequence_for<Fields...>{});
    }

    std::expected<T, JsonError> read_object(const JsonValue& value) const {
        T record{};
        std::array<bool, count> seen{};
        for (const auto& member : value.as_object()) {
            std::optional<JsonError> error;
            bool matched = false;
            for_each_field([&](const auto& field, std::size_t index) {
                if (matched || field.key() != member.key) return;
                matched = true;
                if (seen[index]) {
                    error = duplicate_field(member.key, member.key_offset);
                    return;
                }
                seen[index] = true;
                error = field.read_into(record, member.value);
            });
            if (error) return std::unexpected(std::move(*error));
        }
        std::optional<JsonError> missing;
        for_each_field([&](const auto& field, std::size_t index) {
            if (missing || seen[index]) return;
            if (!field.apply_default(record)) missing = missing_field(field.key(), value);
        });
        if (missing) return std::unexpected(std::move(*missing));
        return record;
    }

    std::expected<T, JsonError> read_array(const JsonValue& value) const {
        const auto& items = value.as_array();
        T record{};
        std::optional<JsonError> error;
        for_each_field([&](const auto& field, std::size_t index) {
            if (error) return;
            if (index < items.size()) {
                error = field.read_into(record, items[index]);
            } else if (!field.apply_default(record)) {
                error = invalid_length(items.size(),
                                       fmt::format("{} with {} element{}", expecting_, count, count == 1 ? "" : "s"),
                                       value);
            }
        });
        if (error) return std::unexpected(std::move(*error));
        if (items.size() > count) return std::unexpected(invalid_length(items.size(), "fewer elements in array", value));
        return record;
    }

    std::string_view expecting_;
    std::tuple<Fields...> fields_;
};

// Declares a record: its expecting text and its fields in declared order.
template <class T, class... Fields> Record<T, Fields...> record(std::string_view expecting, Fields... fields) {
    return Record<T, Fields...>(expecting, std::move(fields)...);
}

template <class T> class Enumeration {
public:
    Enumeration(std::string_view expecting, std::initializer_list<std::pair<std::string_view, T>> names)
        : expecting_(expecting) {
        for (const auto& [name, value] : names) {
            names_.push_back(name);
            values_.push_back(value);
        }
    }

    std::optional<T> from_name(std::string_view name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) return values_[i];
        }
        return std::nullopt;
    }

    std::optional<std::string_view> name_of(T value) const {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (values_[i] == value) return names_[i];
        }
        return std::nullopt;
    }

    JsonError unknown(std::string_view name, std::size_t offset) const { return unknown_variant(name, names_, offset); }

    std::expected<T, JsonError> read(const JsonValue& value) const {
        if (value.is_string()) return named(value.as_string(), value.source_offset());
        if (value.is_object() && value.as_object().size() == 1) {
            const auto& member = value.as_object().front();
            if (!member.value.is_null()) return std::unexpected(invalid_type(member.value, "unit variant"));
            return named(member.key, member.key_offset);
        }
        return std::unexpected(invalid_type(value, expecting_));
    }

    void write(JsonWriter& writer, T value) const {
        auto name = name_of(value);
        if (!name) writer.fail(fmt::format("{} has no name for value {}", expecting_, static_cast<long long>(value)));
        writer.string(name.value_or(""));
    }

private:
    std::expected<T, JsonError> named(std::string_view name, std::size_t offset) const {
        auto found = from_name(name);
        if (!found) return std::unexpected(unknown(name, offset));
        return *found;
    }

    std::string_view expecting_;
    std::vector<std::string_view> names_;
    std::vector<T> values_;
};

// Declares an enumeration: its expecting text and its names in declared order.
template <class T>
Enumeration<T> enumeration(std::string_view expecting, std::initializer_list<std::pair<std::string_view, T>> names) {
    return Enumeration<T>(expecting, names);
}

} // namespace vorna::core::json

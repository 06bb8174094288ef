// The JSON form of an enumeration whose values carry no data: its name as a
// string, or an object whose single member is the name with null as value.
// Unlike a plain enumeration, an object with no member or several is
// refused as "map with a single key" and any other kind as "string or map",
// which is how the stored enumerations of settings, shortcuts, updates and
// the migration report them.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/json/json_record.h"

namespace vorna::core::json {

template <class T> class UnitVariantForm {
  public:
    UnitVariantForm(std::string_view expecting, std::initializer_list<std::pair<std::string_view, T>> names)
        : names_(expecting, names) {}

    std::expected<T, JsonError> read(const JsonValue& value) const {
        if (value.is_object() && value.as_object().size() != 1)
            return std::unexpected(invalid_value(value, "map with a single key"));
        if (!value.is_string() && !value.is_object()) return std::unexpected(invalid_type(value, "string or map"));
        return names_.read(value);
    }
    void write(JsonWriter& writer, T value) const { names_.write(writer, value); }

    std::optional<T> from_name(std::string_view name) const { return names_.from_name(name); }
    std::optional<std::string_view> name_of(T value) const { return names_.name_of(value); }
    JsonError unknown(std::string_view name, std::size_t offset) const { return names_.unknown(name, offset); }

  private:
    Enumeration<T> names_;
};

template <class T>
UnitVariantForm<T> unit_variant_form(std::string_view expecting,
                                     std::initializer_list<std::pair<std::string_view, T>> names) {
    return UnitVariantForm<T>(expecting, names);
}

} // namespace vorna::core::json

// shortcuts.json in the data folder's explorer folder: the profile, the
// user's overrides and the custom profile's base, in JSON.
#pragma once

#include <filesystem>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"
#include "core/shortcuts/shortcut_model.h"

namespace vorna::core {

inline auto json_form(json::Of<ShortcutProfile>) {
    return json::unit_variant_form<ShortcutProfile>(
        "enum ShortcutProfile",
        {{"mac", ShortcutProfile::mac}, {"windows", ShortcutProfile::windows}, {"custom", ShortcutProfile::custom}});
}

// An object of texts kept in its own order; a repeated key replaces the
// earlier value.
struct ShortcutOverridesForm {
    std::expected<ShortcutOverrides, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const ShortcutOverrides& overrides) const;
};
inline ShortcutOverridesForm json_form(json::Of<ShortcutOverrides>) {
    return {};
}

inline auto json_form(json::Of<Shortcuts>) {
    return json::record<Shortcuts>("struct Shortcuts",
                                   json::field("profile", &Shortcuts::profile, ShortcutProfile::windows),
                                   json::field("overrides", &Shortcuts::overrides, json::record_default),
                                   json::field("customBase", &Shortcuts::customBase));
}

// The file's path below the data folder.
std::filesystem::path shortcuts_file_path(const std::filesystem::path& data_folder);

// The record of the file; the default record (profile "windows", nothing
// else) when the file is missing, unreadable or malformed.
Shortcuts load_shortcuts_or_default(const std::filesystem::path& path);

} // namespace vorna::core

#include "core/shortcuts/shortcuts_file.h"

#include "core/store/data_folder.h"
#include "core/store/json_store.h"

namespace vorna::core {

std::expected<ShortcutOverrides, json::JsonError> ShortcutOverridesForm::read(const json::JsonValue& value) const {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "a map"));
    ShortcutOverrides overrides;
    for (const json::JsonMember& member : value.as_object()) {
        if (!member.value.is_string()) return std::unexpected(json::invalid_type(member.value, "a string"));
        overrides.set(member.key, member.value.as_string());
    }
    return overrides;
}

void ShortcutOverridesForm::write(json::JsonWriter& writer, const ShortcutOverrides& overrides) const {
    writer.begin_object();
    for (const auto& [key, text] : overrides.entries) {
        writer.key(key);
        writer.string(text);
    }
    writer.end_object();
}

std::filesystem::path shortcuts_file_path(const std::filesystem::path& data_folder) {
    return core::explorer_folder(data_folder) / "shortcuts.json";
}

Shortcuts load_shortcuts_or_default(const std::filesystem::path& path) {
    auto loaded = load_json_file<Shortcuts>(path);
    if (!loaded || !*loaded) return Shortcuts{};
    return std::move(**loaded);
}

} // namespace vorna::core

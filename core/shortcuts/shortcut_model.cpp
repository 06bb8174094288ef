#include "core/shortcuts/shortcut_model.h"

#include <array>

namespace vorna::core {
namespace {

constexpr std::array<std::string_view, 25> action_names{
    "newWindow",    "newTab",   "closeTab",  "back",        "forward", "up",        "address",
    "search",       "refresh",  "open",      "preview",     "rename",  "cut",       "copy",
    "paste",        "moveHere", "selectAll", "newFolder",   "trash",   "undoTrash", "addTags",
    "globalSearch", "about",    "settings",  "checkUpdates"};

struct BuiltIn {
    std::string_view mac; // empty: no key in the table
    std::string_view windows;
};

constexpr std::array<BuiltIn, bindable_action_count> built_in{{
    {"cmd+n", "cmd+n"},
    {"cmd+t", "cmd+t"},
    {"cmd+w", "cmd+w"},
    {"cmd+[", "alt+left"},
    {"cmd+]", "alt+right"},
    {"cmd+up", "alt+up"},
    {"cmd+shift+g", "alt+d"},
    {"cmd+f", "cmd+f"},
    {"", "f5"},
    {"cmd+o", "return"},
    {"space", "space"},
    {"return", "f2"},
    {"", "cmd+x"},
    {"cmd+c", "cmd+c"},
    {"cmd+v", "cmd+v"},
    {"alt+cmd+v", ""},
    {"cmd+a", "cmd+a"},
    {"cmd+shift+n", "cmd+shift+n"},
    {"cmd+delete", "forwarddelete"},
    {"cmd+z", "cmd+z"},
    {"cmd+shift+t", "cmd+shift+t"},
}};

bool bindable(ShortcutAction action) {
    return static_cast<std::uint8_t>(action) < bindable_action_count;
}

std::string override_key(ShortcutAction action) {
    return "custom." + std::string(shortcut_action_name(action));
}

std::optional<KeyCombination> table_binding(ShortcutProfile table, ShortcutAction action) {
    auto text = default_binding_text(table, action);
    if (!text) return std::nullopt;
    return split_shortcut_text(*text);
}

} // namespace

std::string_view shortcut_action_name(ShortcutAction action) {
    auto code = static_cast<std::size_t>(action);
    return code < action_names.size() ? action_names[code] : std::string_view{};
}

ShortcutAction shortcut_action_from_name(std::string_view name) {
    for (std::size_t code = 0; code < action_names.size(); ++code)
        if (action_names[code] == name) return static_cast<ShortcutAction>(code);
    return ShortcutAction::none;
}

std::string_view shortcut_profile_name(ShortcutProfile profile) {
    switch (profile) {
    case ShortcutProfile::mac:
        return "mac";
    case ShortcutProfile::windows:
        return "windows";
    case ShortcutProfile::custom:
        return "custom";
    }
    return {};
}

std::optional<ShortcutProfile> shortcut_profile_from_name(std::string_view name) {
    for (auto profile : {ShortcutProfile::mac, ShortcutProfile::windows, ShortcutProfile::custom})
        if (shortcut_profile_name(profile) == name) return profile;
    return std::nullopt;
}

std::string_view shortcut_profile_display_name(ShortcutProfile profile) {
    switch (profile) {
    case ShortcutProfile::mac:
        return "Mac";
    case ShortcutProfile::windows:
        return "Windows";
    case ShortcutProfile::custom:
        return "Custom";
    }
    return {};
}

const std::string* ShortcutOverrides::find(std::string_view key) const {
    for (const auto& [entry_key, value] : entries)
        if (entry_key == key) return &value;
    return nullptr;
}

void ShortcutOverrides::set(std::string key, std::string value) {
    for (auto& [entry_key, entry_value] : entries) {
        if (entry_key == key) {
            entry_value = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string_view> default_binding_text(ShortcutProfile table, ShortcutAction action) {
    if (!bindable(action)) return std::nullopt;
    const BuiltIn& row = built_in[static_cast<std::size_t>(action)];
    std::string_view text = table == ShortcutProfile::windows ? row.windows : row.mac;
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<KeyCombination> binding_for_action(const Shortcuts& shortcuts, ShortcutAction action) {
    if (!bindable(action)) return std::nullopt;
    if (shortcuts.profile != ShortcutProfile::custom) return table_binding(shortcuts.profile, action);

    if (const std::string* own = shortcuts.overrides.find(override_key(action))) return split_shortcut_text(*own);

    ShortcutProfile base =
        shortcuts.customBase == ShortcutProfile::windows ? ShortcutProfile::windows : ShortcutProfile::mac;
    auto combination = table_binding(base, action);
    if (!combination) return std::nullopt;

    // A default that another action's override has taken is no longer this action's.
    for (std::uint8_t code = 0; code < bindable_action_count; ++code) {
        auto other = static_cast<ShortcutAction>(code);
        if (other == action) continue;
        const std::string* text = shortcuts.overrides.find(override_key(other));
        if (text == nullptr) continue;
        if (auto taken = split_shortcut_text(*text); taken && *taken == *combination) return std::nullopt;
    }
    return combination;
}

ShortcutAction action_for_combination(const Shortcuts& shortcuts, const KeyCombination& pressed) {
    for (std::uint8_t code = 0; code < bindable_action_count; ++code) {
        auto action = static_cast<ShortcutAction>(code);
        if (binding_for_action(shortcuts, action) == pressed) return action;
    }
    return ShortcutAction::none;
}

} // namespace vorna::core

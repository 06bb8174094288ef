#include "core/shortcuts/shortcut_model.h"

#include "core/actions/action_table.h"

namespace vorna::core {
namespace {

// Only an action with a built-in key under some profile can carry one.
bool bindable(const ActionRow& row) { return !row.keys.mac.empty() || !row.keys.windows.empty(); }

std::string override_key(const ActionRow& row) { return "custom." + std::string(row.key_name); }

std::optional<KeyCombination> table_binding(ShortcutProfile table, ActionId action) {
    auto text = default_binding_text(table, action);
    if (!text) return std::nullopt;
    return split_shortcut_text(*text);
}

bool fixed_key_matches(const FixedKey& fixed, const KeyCombination& pressed, bool unshown_held) {
    if (fixed.key.empty() || fixed.key != pressed.key || pressed.ctrl) return false;
    if (fixed.others_allowed)
        return (!fixed.cmd || pressed.cmd) && (!fixed.alt || pressed.alt) && (!fixed.shift || pressed.shift);
    return fixed.cmd == pressed.cmd && fixed.alt == pressed.alt && fixed.shift == pressed.shift && !unshown_held;
}

} // namespace

std::string_view shortcut_action_name(ActionId action) { return action_row(action).key_name; }

std::optional<ActionId> shortcut_action_from_name(std::string_view name) {
    const ActionRow* row = action_by_key_name(name);
    if (row == nullptr) return std::nullopt;
    return row->id;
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

std::optional<std::string_view> default_binding_text(ShortcutProfile table, ActionId action) {
    const ActionKeys& keys = action_row(action).keys;
    std::string_view text = table == ShortcutProfile::windows ? keys.windows : keys.mac;
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<KeyCombination> binding_for_action(const Shortcuts& shortcuts, ActionId action) {
    const ActionRow& row = action_row(action);
    if (!bindable(row)) return std::nullopt;
    if (shortcuts.profile != ShortcutProfile::custom) return table_binding(shortcuts.profile, action);

    if (const std::string* own = shortcuts.overrides.find(override_key(row))) return split_shortcut_text(*own);

    ShortcutProfile base =
        shortcuts.customBase == ShortcutProfile::windows ? ShortcutProfile::windows : ShortcutProfile::mac;
    auto combination = table_binding(base, action);
    if (!combination) return std::nullopt;

    // A default that another action's override has taken is no longer this action's.
    for (const ActionRow& other : action_rows()) {
        if (other.id == action || !bindable(other)) continue;
        const std::string* text = shortcuts.overrides.find(override_key(other));
        if (text == nullptr) continue;
        if (split_shortcut_text(*text) == combination) return std::nullopt;
    }
    return combination;
}

std::optional<ActionId> action_for_combination(const Shortcuts& shortcuts, const KeyCombination& pressed) {
    for (const ActionRow& row : action_rows()) {
        if (bindable(row) && binding_for_action(shortcuts, row.id) == pressed) return row.id;
    }
    return std::nullopt;
}

std::optional<KeyCombination> binding_for(const Shortcuts& shortcuts, ActionId id) {
    return binding_for_action(shortcuts, action_row(id).key_from.value_or(id));
}

std::optional<ActionId> fixed_key_action(const KeyCombination& pressed, bool renaming, bool unshown_held) {
    for (const ActionRow& row : action_rows()) {
        if (renaming && !row.fixed_while_renaming) continue;
        for (const FixedKey& fixed : row.fixed_keys) {
            if (fixed_key_matches(fixed, pressed, unshown_held)) return row.id;
        }
    }
    return std::nullopt;
}

} // namespace vorna::core

#include "core/shortcuts/shortcut_model.h"

#include <array>
#include <span>

namespace vorna::core {
namespace {

// A stored shortcut's code is its action's row.
const ActionRow* stored_row(ShortcutAction action) {
    const auto code = static_cast<std::size_t>(action);
    const std::span<const ActionRow> rows = action_rows();
    return code < rows.size() && !rows[code].key_name.empty() ? &rows[code] : nullptr;
}

// Only an action with a built-in key under some profile can carry one.
bool bindable(ShortcutAction action) {
    const ActionRow* row = stored_row(action);
    return row != nullptr && (!row->keys.mac.empty() || !row->keys.windows.empty());
}

// The stored shortcuts that can carry a key, in row order.
template <typename Visit> void for_each_bindable(Visit visit) {
    for (const ActionRow& row : action_rows()) {
        const auto action = static_cast<ShortcutAction>(row.id);
        if (bindable(action) && !visit(action)) return;
    }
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
    const ActionRow* row = stored_row(action);
    return row != nullptr ? row->key_name : std::string_view{};
}

ShortcutAction shortcut_action_from_name(std::string_view name) {
    const ActionRow* row = action_by_key_name(name);
    return row != nullptr ? static_cast<ShortcutAction>(row->id) : ShortcutAction::none;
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
    const ActionKeys& keys = stored_row(action)->keys;
    std::string_view text = table == ShortcutProfile::windows ? keys.windows : keys.mac;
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
    bool taken = false;
    for_each_bindable([&](ShortcutAction other) {
        if (other == action) return true;
        const std::string* text = shortcuts.overrides.find(override_key(other));
        if (text == nullptr) return true;
        const std::optional<KeyCombination> other_key = split_shortcut_text(*text);
        taken = other_key && *other_key == *combination;
        return !taken;
    });
    if (taken) return std::nullopt;
    return combination;
}

ShortcutAction action_for_combination(const Shortcuts& shortcuts, const KeyCombination& pressed) {
    ShortcutAction found = ShortcutAction::none;
    for_each_bindable([&](ShortcutAction action) {
        if (binding_for_action(shortcuts, action) == pressed) found = action;
        return found == ShortcutAction::none;
    });
    return found;
}

std::optional<KeyCombination> binding_for(const Shortcuts& shortcuts, ActionId id) {
    const ActionRow& row = action_row(action_row(id).key_from.value_or(id));
    if (row.key_name.empty()) return std::nullopt;
    return binding_for_action(shortcuts, static_cast<ShortcutAction>(row.id));
}

std::optional<ActionId> fixed_key_action(const KeyCombination& pressed, bool renaming) {
    for (const ActionRow& row : action_rows()) {
        if (renaming && !row.fixed_while_renaming) continue;
        for (const FixedKey& fixed : row.fixed_keys) {
            if (!fixed.key.empty() && fixed.key == pressed.key && fixed.cmd == pressed.cmd && fixed.alt == pressed.alt &&
                fixed.shift == pressed.shift && !pressed.ctrl)
                return row.id;
        }
    }
    return std::nullopt;
}

// The stored names' enumerators are their actions' rows.
static_assert(static_cast<std::uint8_t>(ShortcutAction::newWindow) == static_cast<std::uint8_t>(ActionId::NewWindow));
static_assert(static_cast<std::uint8_t>(ShortcutAction::refresh) == static_cast<std::uint8_t>(ActionId::Reload));
static_assert(static_cast<std::uint8_t>(ShortcutAction::paste) == static_cast<std::uint8_t>(ActionId::PasteItems));
static_assert(static_cast<std::uint8_t>(ShortcutAction::addTags) == static_cast<std::uint8_t>(ActionId::AddTags));
static_assert(static_cast<std::uint8_t>(ShortcutAction::checkUpdates) ==
              static_cast<std::uint8_t>(ActionId::CheckUpdates));

} // namespace vorna::core

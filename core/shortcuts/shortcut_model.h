// The explorer's keyboard shortcut model: the named actions, the two built-in
// binding tables, the custom profile with the user's overrides, and the
// lookups in both directions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/actions/action_id.h"
#include "core/shortcuts/key_combination.h"

namespace vorna::core {

// The stored shortcut name of an action ("newWindow" ...), its row's
// key_name; empty for an action without one.
std::string_view shortcut_action_name(ActionId action);
// Exact, case-sensitive match of the stored names; none otherwise.
std::optional<ActionId> shortcut_action_from_name(std::string_view name);

enum class ShortcutProfile : std::uint8_t { mac = 0, windows = 1, custom = 2 };

// The stored name: "mac", "windows", "custom".
std::string_view shortcut_profile_name(ShortcutProfile profile);
std::optional<ShortcutProfile> shortcut_profile_from_name(std::string_view name);
// The name shown to people: "Mac", "Windows", "Custom".
std::string_view shortcut_profile_display_name(ShortcutProfile profile);

// The user's bindings under the custom profile, keyed "custom." + action name.
// Entries keep the order in which they were read; setting an existing key
// replaces its value in place.
struct ShortcutOverrides {
    std::vector<std::pair<std::string, std::string>> entries;

    const std::string* find(std::string_view key) const;
    void set(std::string key, std::string value);
    friend bool operator==(const ShortcutOverrides&, const ShortcutOverrides&) = default;
};

// The record of shortcuts.json.
struct Shortcuts {
    ShortcutProfile profile = ShortcutProfile::windows;
    ShortcutOverrides overrides;
    std::optional<ShortcutProfile> customBase;

    friend bool operator==(const Shortcuts&, const Shortcuts&) = default;
};

// The built-in binding text of an action in the "mac" or "windows" table
// (the custom profile reads as the mac table); none when it has no key there.
std::optional<std::string_view> default_binding_text(ShortcutProfile table, ActionId action);

// The action's effective key combination under the record; none when it has
// no key. Only actions with a built-in key under some profile can have one.
std::optional<KeyCombination> binding_for_action(const Shortcuts& shortcuts, ActionId action);

// The first action, in row order, whose binding equals the pressed
// combination; none when no action has it.
std::optional<ActionId> action_for_combination(const Shortcuts& shortcuts, const KeyCombination& pressed);

// The key an action shows and answers to: its stored shortcut's binding
// (another row's where the row says so); none without one.
std::optional<KeyCombination> binding_for(const Shortcuts& shortcuts, ActionId id);

// The action whose fixed key (the same on every profile, never stored) was
// pressed; while a name is edited in the listing, only those that work then.
// `unshown_held`: a modifier the combination does not show (Super, Function)
// was held, which a key of exact modifiers does not allow.
std::optional<ActionId> fixed_key_action(const KeyCombination& pressed, bool renaming, bool unshown_held = false);

} // namespace vorna::core

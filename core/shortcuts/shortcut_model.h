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

#include "core/actions/action_table.h"
#include "core/shortcuts/key_combination.h"

namespace vorna::core {

// The stored shortcut names, by the row of their action (core/actions): codes
// 0 to 20 can carry a key; 21 to 24 open windows or panels of their own. A
// later row with a stored name of its own is a code without an enumerator.
enum class ShortcutAction : std::uint8_t {
    newWindow = 0,
    newTab = 1,
    closeTab = 2,
    back = 3,
    forward = 4,
    up = 5,
    address = 6,
    search = 7,
    refresh = 8,
    open = 9,
    preview = 10,
    rename = 11,
    cut = 12,
    copy = 13,
    paste = 14,
    moveHere = 15,
    selectAll = 16,
    newFolder = 17,
    trash = 18,
    undoTrash = 19,
    addTags = 20,
    globalSearch = 21,
    about = 22,
    settings = 23,
    checkUpdates = 24,
    none = 255,
};

inline constexpr std::uint8_t bindable_action_count = 21;

// The action's name ("newWindow" ...); empty for none and unknown codes.
std::string_view shortcut_action_name(ShortcutAction action);
// Exact, case-sensitive match of the stored names; ShortcutAction::none otherwise.
ShortcutAction shortcut_action_from_name(std::string_view name);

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
std::optional<std::string_view> default_binding_text(ShortcutProfile table, ShortcutAction action);

// The action's effective key combination under the record; none when it has
// no key. Only actions with a built-in key (codes 0 to 20 of the stored
// names) can have one.
std::optional<KeyCombination> binding_for_action(const Shortcuts& shortcuts, ShortcutAction action);

// The first action, in code order, whose binding equals the pressed
// combination; ShortcutAction::none when no action has it.
ShortcutAction action_for_combination(const Shortcuts& shortcuts, const KeyCombination& pressed);

// The key an action shows and answers to: its stored shortcut's binding
// (another row's where the row says so); none without one.
std::optional<KeyCombination> binding_for(const Shortcuts& shortcuts, ActionId id);

// The action whose fixed key (the same on every profile, never stored) was
// pressed; while a name is edited in the listing, only those that work then.
std::optional<ActionId> fixed_key_action(const KeyCombination& pressed, bool renaming);

} // namespace vorna::core

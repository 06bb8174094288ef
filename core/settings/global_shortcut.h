// Global keyboard shortcuts as the settings and the legacy snapshot store
// them: a key combination in its settings text ("control+shift+n"), and the
// GlobalShortcut record of a combination with its on/off switch.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_record.h"
#include "core/shortcuts/key_combination.h"

namespace vorna::core {

inline constexpr std::string_view shortcut_parse_error_prefix = "단축키를 읽을 수 없음: ";

// The reader error for a shortcut text the parser refuses.
json::JsonError shortcut_parse_error(const json::JsonValue& at, std::string_view text);

// A key combination is stored as its settings text and read with the lenient parser.
struct KeyCombinationTextForm {
    std::expected<KeyCombination, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const KeyCombination& combination) const;
};
inline KeyCombinationTextForm json_form(json::Of<KeyCombination>) {
    return {};
}

struct GlobalShortcut {
    std::optional<KeyCombination> shortcut;
    bool enabled = false;
    friend bool operator==(const GlobalShortcut&, const GlobalShortcut&) = default;
};

inline auto json_form(json::Of<GlobalShortcut>) {
    return json::record<GlobalShortcut>("struct GlobalShortcut",
                                        json::field("shortcut", &GlobalShortcut::shortcut).omit_when_none(),
                                        json::field("enabled", &GlobalShortcut::enabled));
}

// The "shortcut" member of a GlobalShortcut from a value already read: null
// gives none, a text is parsed, anything else is an invalid-type error.
std::expected<std::optional<KeyCombination>, json::JsonError>
read_optional_shortcut_value(const json::JsonValue& value);

} // namespace vorna::core

// The earlier macOS application's preferences (one property list) read into
// LegacyData, each problem kept inside its own section. Nothing is written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"
#include "core/migration/legacy_data.h"
#include "core/migration/plist.h"

namespace vorna::core {

inline constexpr std::string_view plist_unreadable_text = "plist를 읽을 수 없음: {}";
inline constexpr std::string_view plist_top_not_dictionary_text = "plist 최상위가 사전이 아님";
inline constexpr std::string_view mac_tags_in_place_text = "Finder 태그(파일 확장 속성 com.apple.metadata:_kMDItemUserTags)";

// The String elements of the Array under key, in order; none when the key is
// missing or holds something else.
std::optional<std::vector<std::string>> plist_string_list(const PlistValue& dictionary, std::string_view key);

// "/Applications", then the home folder's Desktop, Documents and Downloads.
std::vector<std::string> mac_default_favorites(std::optional<std::string_view> home);

// The key name of a macOS virtual key code; none for the codes without one.
std::optional<std::string_view> mac_key_name(std::uint32_t code);

// The combination of a key code and macOS modifier flags (4096 control,
// 2048 option, 512 shift, 256 command; other bits ignored), or the text of
// why it cannot be carried over.
std::expected<KeyCombination, std::string> mac_key_combination(std::uint32_t code, std::uint32_t modifiers);

// One hotkey from its data value (JSON {"modifiers", "code"}) and its
// on/off flag: none when both are missing, a shortcut without a key when
// only the flag is there, or the text of why it does not read.
std::expected<std::optional<GlobalShortcut>, std::string>
mac_global_shortcut(const PlistValue& dictionary, std::string_view key, std::string_view enabled_key);

// One element of "savedWorkspacesV1"; none when it is no valid saved
// workspace (tabs and peers "file://" addresses, at least one tab, exactly
// three peers with their modes and filters).
std::optional<LegacyWorkspace> legacy_workspace_from_saved(const json::JsonValue& value);

// The view settings of one folder key from the three dictionaries (each may
// be missing), as the JSON object the view-state form reads.
json::JsonValue mac_folder_view_settings(const PlistValue* modes, const PlistValue* tile_sizes,
                                         const PlistValue* sort_orders, std::string_view folder);

// The launcher history JSON of the earlier macOS application as the
// program's History (times moved to the Unix epoch, at most 20 searches).
std::expected<History, json::JsonError> parse_mac_history(std::string_view text);

// The whole preferences file; the error texts when it is no property list or
// its top level is no dictionary.
std::expected<LegacyData, std::string> import_mac_preferences(std::string_view bytes,
                                                              std::optional<std::string_view> home,
                                                              std::string_view path);

} // namespace vorna::core

// The earlier Windows application's profile folder (a set of JSON files)
// read into LegacyData, each problem kept inside its own section. Nothing is
// written.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json_value.h"
#include "core/migration/legacy_data.h"

namespace vorna::core {

inline constexpr std::size_t max_profile_file_size = std::size_t{16} << 20;

// A profile file: not there, its JSON value, or the text of why it does not read.
struct ProfileFileAbsent {};
using ProfileFile = std::variant<ProfileFileAbsent, json::JsonValue, std::string>;

// Reads one file of the folder without waiting on what is not a regular
// file: a FIFO or device is an error at once, a file over 16 MiB (or one
// growing past it) is "{name}이 너무 큼", a leading byte-order mark is
// skipped, a parse error is "{name}: {error}".
ProfileFile read_legacy_json_file(const std::filesystem::path& folder, std::string_view name);

// The reading of one file into a section: absent does nothing, an error
// text or the reader's failure text becomes a failure under the section.
using ProfileReader = std::function<std::optional<std::string>(LegacyData&, const json::JsonValue&)>;
void import_native_file(const std::filesystem::path& folder, std::string_view name, SnapshotSection section,
                        LegacyData& data, const ProfileReader& reader);

// Whether a folder holds the earlier Windows application's files: a
// "native-*.json" or "file-tags.json".
bool has_windows_profile_files(const std::filesystem::path& folder);

// An array of strings, or the JSON error text.
std::expected<std::vector<std::string>, std::string> windows_string_list(const json::JsonValue& value);

// The launcher categories of the "categories" object ("command", "app",
// "file", "folder"; true unless false); none without such an object.
std::optional<Categories> windows_categories(const json::JsonValue& value);

// The program's tag of an earlier tag text: "name:" and a name, or one of
// the seven colours in any letter case; none otherwise.
std::optional<std::string> legacy_tag_name(std::string_view text);

// "native-quick-links.json": an array of {"Id", "Name", "Target",
// "ApplicationPath", "Icon"} (or the same values positionally).
std::optional<std::string> read_native_quick_links(LegacyData& data, const json::JsonValue& value);
// "file-tags.json": an array of [path, [tags]]; the last entry of a path
// (ASCII letters compared without case) wins.
std::optional<std::string> read_native_file_tags(LegacyData& data, const json::JsonValue& value);
// "native-workspaces.json": an array of workspace records.
std::optional<std::string> read_native_workspaces(LegacyData& data, const json::JsonValue& value);

// The next usable workspace of the array from position on (unusable
// elements are passed over); none at the end.
std::optional<LegacyWorkspace> next_legacy_workspace(const json::JsonArray& elements, std::size_t& position);

// A launcher-history document of the earlier Windows application ("uses",
// "searches" with "content" or "contentHistory", "hiddenApps"); only a
// syntax error fails.
std::expected<History, json::JsonError> parse_windows_history(std::string_view text);

// "Ctrl+Shift+N" as the program's canonical shortcut text; none for what has
// no counterpart.
std::optional<std::string> convert_windows_accelerator(std::string_view accelerator);

// The shortcut profile document ("profile", "base", "custom") as the
// explorer shortcuts: the customised accelerators and the earlier defaults
// that differ from the program's, as a custom profile over the flavour.
std::expected<LegacyExplorerShortcuts, std::string> convert_windows_shortcuts(const json::JsonValue& document);

// The whole profile folder. index is what the caller read of the earlier
// content index, when it did; the index settings file is read otherwise.
LegacyData import_windows_profile(const std::filesystem::path& folder, const std::optional<LegacyIndex>& index);

} // namespace vorna::core

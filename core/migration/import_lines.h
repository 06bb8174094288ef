// The import report as one line for the log and the scripted runs, and the
// folder lists of the earlier applications' JSON files.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"
#include "core/migration/import_report.h"

namespace vorna::core {

// The section's name with a capital first letter: "QuickLinks".
std::string section_display_name(SnapshotSection section);

// The next line of the items from position on, "QuickLinks=imported 3",
// "Favorites=kept", "History=failed (reason)", "Index=in place",
// "IndexLive=saved 1"; absent items give none. position moves past the
// item the line describes; none at the end.
std::optional<std::string> next_import_report_line(std::span<const ReportItem> items, std::size_t& position);

// "legacy import from Windows /home/u/old complete=false: QuickLinks=imported 3, FileTags=failed (x)"
std::string join_import_names(const Report& report);

// The absolute paths (of Linux, macOS or Windows) of the array under key,
// or under the key with a capital first letter when key is missing; path
// objects give their "path" when allowed. Trailing separators dropped,
// repeats (`path_text_eq`) kept once, in order.
std::vector<std::string> read_json_path_list(const json::JsonValue& object, std::string_view key,
                                             bool allow_path_objects);

} // namespace vorna::core

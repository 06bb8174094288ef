// view-state.json: the JSON form of the view state, and the load and save
// steps a window runs. Every member is written, in the order of the record;
// on reading, missing top-level members take their defaults, unknown ones
// are skipped, and each settings object needs all four of its members.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "core/json/json_record.h"
#include "core/store/store_error.h"
#include "core/view_state/view_state.h"
#include "core/workspace/remote_place_check.h"

namespace vorna::core {

inline auto json_form(json::Of<ColumnKind>) {
    return json::enumeration<ColumnKind>("enum ColumnKind", {{"name", ColumnKind::name},
                                                             {"modified", ColumnKind::modified},
                                                             {"kind", ColumnKind::kind},
                                                             {"size", ColumnKind::size},
                                                             {"created", ColumnKind::created},
                                                             {"lastUsed", ColumnKind::lastUsed},
                                                             {"added", ColumnKind::added},
                                                             {"version", ColumnKind::version},
                                                             {"description", ColumnKind::description},
                                                             {"tags", ColumnKind::tags}});
}

inline auto json_form(json::Of<ViewMode>) {
    return json::enumeration<ViewMode>("enum ViewMode", {{"details", ViewMode::details},
                                                         {"list", ViewMode::list},
                                                         {"icons", ViewMode::icons},
                                                         {"gallery", ViewMode::gallery},
                                                         {"columns", ViewMode::columns},
                                                         {"grouped", ViewMode::grouped}});
}

inline auto json_form(json::Of<ViewSettings>) {
    return json::record<ViewSettings>("struct ViewSettings", json::field("mode", &ViewSettings::mode),
                                      json::field("sortKey", &ViewSettings::sort_key),
                                      json::field("ascending", &ViewSettings::ascending),
                                      json::field("tileSize", &ViewSettings::tile_size));
}

inline auto json_form(json::Of<ViewState>) {
    return json::record<ViewState>("struct ViewState",
                                   json::field("shared", &ViewState::shared, json::record_default),
                                   json::field("common", &ViewState::common, json::record_default),
                                   json::field("folders", &ViewState::folders, json::record_default),
                                   json::field("visibleColumns", &ViewState::visible_columns, json::record_default),
                                   json::field("widths", &ViewState::widths, json::record_default),
                                   json::field("hierarchyWidths", &ViewState::hierarchy_widths, json::record_default));
}

// The state split in two: a copy without the folder entries (settings and
// hierarchy widths) that lie on remote places, and a default state holding
// just those entries. Only the two per-folder maps are examined.
std::pair<ViewState, ViewState> split_remote_view_entries(const ViewState& state,
                                                          const RemotePlaceCheck& on_remote_place);

// The state a new window starts from: the file sanitised, or the defaults
// when it is missing or unreadable.
ViewState load_view_state(const std::filesystem::path& path);

// Writes the state (pretty, through the atomic store writer).
std::expected<void, StoreError> write_view_state_file(const ViewState& state, const std::filesystem::path& path);

// One save of a window's view state, under the store's lock: read the file
// again, merge the window's changes since `base` into it, write the result. Folder entries
// of this window that lie on remote places are not written. A file that
// exists but does not read as a view state is moved aside once, to
// ".view-state.json.unreadable" beside it, with one line on standard error,
// so that it cannot block every later save. Gives the state written, which
// becomes the window's new base.
std::expected<ViewState, StoreError> save_view_state(const std::filesystem::path& path, const ViewState& base,
                                                     const ViewState& live, const RemotePlaceCheck& on_remote_place);

// The form of a failed save on standard error.
inline constexpr std::string_view view_state_save_failed_text = "보기 상태를 저장하지 못함: ";

} // namespace vorna::core

// How folders are shown, remembered per folder (or one shared set for all):
// view mode, sort column and direction, tile size; plus the visible list
// columns and their widths. Several windows share one file, so a window
// saves by merging its own changes into what the file holds now.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/column_kind.h"

namespace vorna::core {

// The column type of the details view, by its older name.
using ListColumn = ColumnKind;

enum class ViewMode : std::uint8_t { details = 0, list = 1, icons = 2, gallery = 3, columns = 4, grouped = 5 };

inline constexpr double default_tile_size = 150;
inline constexpr double min_tile_size = 90;
inline constexpr double max_tile_size = 260;
inline constexpr double max_column_width = 2400;
inline constexpr double default_hierarchy_width = 240;
inline constexpr double min_hierarchy_width = 135;
inline constexpr double max_hierarchy_width = 1200;

double default_column_width(ColumnKind column);
double min_column_width(ColumnKind column);
// Not finite: 150; otherwise within [90, 260].
double sanitize_tile_size(double size);

struct ViewSettings {
    double tile_size = default_tile_size;
    ColumnKind sort_key = ColumnKind::name;
    ViewMode mode = ViewMode::details;
    bool ascending = true;

    friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// One command's change of settings; an absent field keeps its value.
struct SettingsChange {
    std::optional<ViewMode> mode;
    std::optional<ColumnKind> sort_key;
    std::optional<bool> ascending;
    std::optional<double> tile_size;
};

struct ViewState {
    bool shared = false; // every folder uses `common`
    ViewSettings common;
    std::map<std::string, ViewSettings> folders; // by path_key
    // The details view's columns: name first, no column twice.
    std::vector<ColumnKind> visible_columns{ColumnKind::name, ColumnKind::modified, ColumnKind::kind,
                                            ColumnKind::size};
    std::map<ColumnKind, double> widths;
    std::map<std::string, double> hierarchy_widths; // by folder key, within [135, 1200]

    // The settings in force for a folder. A folder stored by an older
    // version under its lower-cased key is still found while that spelling
    // names nothing on disk; that disk check is cached per folder.
    ViewSettings settings_for(std::string_view path) const;
    ViewSettings update_settings(std::string_view path, const SettingsChange& change);
    // Flips `shared`; switching it on hands the folder's settings to all.
    ViewSettings toggle_shared(std::string_view path);
    // False for the name column, a hidden column, or no movement.
    bool move_column(ColumnKind column, std::size_t position);
    double column_width(ColumnKind column) const;
    void set_column_width(ColumnKind column, double width);

    static ViewState sanitize(ViewState state);
    // Three-way merge before a save: base is what this window last read or
    // wrote, mine its live state, current what the file holds now. This
    // window's changes since base win; everything else stays as current has
    // it; nothing is removed.
    static ViewState merge(const ViewState& base, const ViewState& mine, ViewState current);

    friend bool operator==(const ViewState&, const ViewState&) = default;
};

// The lower-cased spelling of a folder key under which older versions
// stored settings, when that spelling names nothing on disk; none when the
// key has no other lower-case spelling or the spelling exists. The answer is
// remembered per key for the life of the process.
std::optional<std::string> legacy_folder_key(const std::string& key);

} // namespace vorna::core

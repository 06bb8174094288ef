#include "core/view_state/view_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

constexpr double default_widths[] = {280, 170, 156, 90, 170, 170, 170, 85, 160, 112};
constexpr double min_widths[] = {140, 118, 68, 72, 96, 96, 96, 65, 80, 68};

// More spellings than this and the key is not worth searching for.
constexpr std::size_t max_legacy_candidates = 64;
// Bounds the cache; past it the answers are simply worked out again.
constexpr std::size_t max_cached_answers = 4096;

double clamp_finite(double value, double fallback, double low, double high) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

bool exists_on_disk(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

// The disk search behind legacy_folder_key: rebuild the paths the
// lower-cased key could spell (each backslash a separator or part of a
// name) and refuse the key when any of them exists.
std::optional<std::string> search_legacy_key(const std::string& key) {
    std::string lowered = lower_case(key);
    if (lowered == key) return std::nullopt;
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t at = lowered.find('\\'); at != std::string::npos; at = lowered.find('\\', start)) {
        components.push_back(lowered.substr(start, at - start));
        start = at + 1;
    }
    components.push_back(lowered.substr(start));
    std::vector<std::string> candidates{components.front()};
    for (std::size_t i = 1; i < components.size(); ++i) {
        std::vector<std::string> next;
        for (const std::string& prefix : candidates) {
            if (prefix.empty() || exists_on_disk(prefix)) next.push_back(prefix + "/" + components[i]);
            if (!prefix.empty()) next.push_back(prefix + "\\" + components[i]);
        }
        if (next.size() > max_legacy_candidates) return std::nullopt;
        candidates = std::move(next);
    }
    if (std::any_of(candidates.begin(), candidates.end(), exists_on_disk)) return std::nullopt;
    return lowered;
}

// Settings stored for a key, exactly or under its legacy spelling.
template <class Value>
std::optional<Value> find_folder_value(const std::map<std::string, Value>& map, const std::string& key) {
    if (const auto found = map.find(key); found != map.end()) return found->second;
    const auto legacy = legacy_folder_key(key);
    if (!legacy) return std::nullopt;
    if (const auto found = map.find(*legacy); found != map.end()) return found->second;
    return std::nullopt;
}

template <class T> const T& changed_or(const T& mine, const T& base, const T& current) {
    return mine != base ? mine : current;
}

ViewSettings merge_settings(const ViewSettings& base, const ViewSettings& mine, const ViewSettings& current) {
    return ViewSettings{
        .tile_size = mine.tile_size != base.tile_size ? mine.tile_size : current.tile_size,
        .sort_key = changed_or(mine.sort_key, base.sort_key, current.sort_key),
        .mode = changed_or(mine.mode, base.mode, current.mode),
        .ascending = changed_or(mine.ascending, base.ascending, current.ascending),
    };
}

} // namespace

double default_column_width(ColumnKind column) { return default_widths[static_cast<std::size_t>(column)]; }

double min_column_width(ColumnKind column) { return min_widths[static_cast<std::size_t>(column)]; }

double sanitize_tile_size(double size) {
    return clamp_finite(size, default_tile_size, min_tile_size, max_tile_size);
}

std::optional<std::string> legacy_folder_key(const std::string& key) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::optional<std::string>> answers;
    {
        std::lock_guard lock(mutex);
        if (const auto found = answers.find(key); found != answers.end()) return found->second;
    }
    std::optional<std::string> answer = search_legacy_key(key);
    std::lock_guard lock(mutex);
    if (answers.size() >= max_cached_answers) answers.clear();
    answers.emplace(key, answer);
    return answer;
}

ViewSettings ViewState::settings_for(std::string_view path) const {
    if (shared) return common;
    return find_folder_value(folders, path_key(path)).value_or(ViewSettings{});
}

ViewSettings ViewState::update_settings(std::string_view path, const SettingsChange& change) {
    ViewSettings settings = settings_for(path);
    if (change.mode) settings.mode = *change.mode;
    if (change.sort_key) settings.sort_key = *change.sort_key;
    if (change.ascending) settings.ascending = *change.ascending;
    settings.tile_size = sanitize_tile_size(change.tile_size.value_or(settings.tile_size));
    if (shared) {
        common = settings;
    } else {
        folders.insert_or_assign(path_key(path), settings);
    }
    return settings;
}

ViewSettings ViewState::toggle_shared(std::string_view path) {
    const ViewSettings in_force = settings_for(path);
    shared = !shared;
    if (shared) common = in_force;
    return settings_for(path);
}

bool ViewState::move_column(ColumnKind column, std::size_t position) {
    if (column == ColumnKind::name) return false;
    const auto found = std::find(visible_columns.begin(), visible_columns.end(), column);
    if (found == visible_columns.end() || visible_columns.size() < 2) return false;
    const std::size_t from = static_cast<std::size_t>(found - visible_columns.begin());
    const std::size_t target = std::clamp<std::size_t>(position, 1, visible_columns.size() - 1);
    if (target == from) return false;
    visible_columns.erase(found);
    visible_columns.insert(visible_columns.begin() + static_cast<std::ptrdiff_t>(target), column);
    return true;
}

double ViewState::column_width(ColumnKind column) const {
    const auto found = widths.find(column);
    if (found == widths.end() || !std::isfinite(found->second)) return default_column_width(column);
    return std::clamp(found->second, min_column_width(column), max_column_width);
}

void ViewState::set_column_width(ColumnKind column, double width) {
    widths.insert_or_assign(column, clamp_finite(width, default_column_width(column), min_column_width(column),
                                                 max_column_width));
}

ViewState ViewState::sanitize(ViewState state) {
    std::vector<ColumnKind> columns{ColumnKind::name};
    for (ColumnKind column : state.visible_columns) {
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
    }
    state.visible_columns = std::move(columns);
    state.common.tile_size = sanitize_tile_size(state.common.tile_size);
    for (auto& [key, settings] : state.folders) settings.tile_size = sanitize_tile_size(settings.tile_size);
    for (auto& [column, width] : state.widths) {
        width = clamp_finite(width, default_column_width(column), min_column_width(column), max_column_width);
    }
    for (auto& [key, width] : state.hierarchy_widths) {
        width = clamp_finite(width, default_hierarchy_width, min_hierarchy_width, max_hierarchy_width);
    }
    return state;
}

ViewState ViewState::merge(const ViewState& base, const ViewState& mine, ViewState current) {
    ViewState merged = std::move(current);
    if (mine.shared != base.shared) merged.shared = mine.shared;
    merged.common = merge_settings(base.common, mine.common, merged.common);
    for (const auto& [key, settings] : mine.folders) {
        const std::optional<ViewSettings> base_found = find_folder_value(base.folders, key);
        const ViewSettings base_settings = base_found.value_or(ViewSettings{});
        const ViewSettings current_settings = find_folder_value(merged.folders, key).value_or(ViewSettings{});
        const ViewSettings result = merge_settings(base_settings, settings, current_settings);
        const bool changed_here = !base_found || settings != base_settings;
        if (changed_here || merged.folders.contains(key)) merged.folders.insert_or_assign(key, result);
    }
    if (mine.visible_columns != base.visible_columns) merged.visible_columns = mine.visible_columns;
    for (const auto& [column, width] : mine.widths) {
        const auto found = base.widths.find(column);
        if (found == base.widths.end() || found->second != width) merged.widths.insert_or_assign(column, width);
    }
    for (const auto& [key, width] : mine.hierarchy_widths) {
        const auto base_width = find_folder_value(base.hierarchy_widths, key);
        if (base_width != width) merged.hierarchy_widths.insert_or_assign(key, width);
    }
    return sanitize(std::move(merged));
}

} // namespace vorna::core

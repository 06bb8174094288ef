#include "ui/script/script_trash.h"

#include <algorithm>

#include "core/locations/trash_location.h"
#include "core/path/path.h"
#include "ui/script/path_keys.h"

namespace vorna::ui {

namespace {

// Deletion times are whole seconds and may read slightly before the start.
constexpr double deletion_time_slack = 2.0;

// The item itself is gone from there; its folder still resolves.
std::string resolved_former_location(const std::string& path) {
    const std::optional<std::string> parent = core::path_parent(path);
    if (!parent) return resolved_path(path).value_or(path);
    const std::string folder = resolved_path(*parent).value_or(*parent);
    return core::join_path(folder, core::path_file_name(path));
}

} // namespace

std::optional<std::set<std::string>> script_trash_snapshot(const core::TrashSource& trash) {
    auto items = trash.list();
    if (!items) return std::nullopt;
    std::set<std::string> identifiers;
    for (const core::TrashItem& item : *items) identifiers.insert(item.path);
    return identifiers;
}

std::uint64_t clean_script_trash(const core::TrashSource& trash, const ScriptTrashRun& run, core::UiLanguage language) {
    if (run.trashed_paths == nullptr || run.trashed_paths->empty()) return 0;
    if (run.snapshot == nullptr || !*run.snapshot || run.root.empty()) return 0;
    auto items = trash.list();
    if (!items) return 0;

    std::vector<std::string> recorded;
    for (const std::string& path : *run.trashed_paths) recorded.push_back(core::path_key(path));
    // A step may have recorded a place outside the run's folder; what was
    // there before the run is not the run's to delete.
    const std::string root = resolved_path(run.root).value_or(std::string(run.root));
    std::vector<core::TrashItem> selected;
    for (const core::TrashItem& item : *items) {
        if (!item.deleted_at || *item.deleted_at < run.started_at - deletion_time_slack) continue;
        if ((*run.snapshot)->contains(item.path) || !item.original_path) continue;
        if (std::ranges::find(recorded, core::path_key(*item.original_path)) == recorded.end()) continue;
        if (!core::path_within(resolved_former_location(*item.original_path), root)) continue;
        selected.push_back(item);
    }
    if (selected.empty()) return 0;
    return core::delete_from_trash(language, trash, selected).done;
}

} // namespace vorna::ui

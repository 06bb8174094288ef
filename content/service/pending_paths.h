// The paths below a root that changed since they were last handled: when
// each may be handled again (a settling time, then a back-off for paths that
// keep changing), and how a watcher's report becomes work for one root.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/service/work_schedule.h"

namespace vorna::content {

// 30 s doubled per repeat, at most 1800 s.
double path_backoff(std::int32_t repeats);

// When the path may next be handled for this kind; minus infinity when it
// was never handled.
double earliest_handling(const ScheduleEntry& entry, const std::string& path, PathKind kind);

// The earliest ready time of the entry's pending paths.
std::optional<double> pending_due(const ScheduleEntry& entry);

// A proper ancestor of the path is in the set.
bool has_ancestor_in(std::string_view path, const std::set<std::string>& set);

struct ChangePlan {
    std::vector<std::string> changed;
    std::vector<std::string> rescan;
    std::uint8_t kind = no_root_work; // or root_rescan, root_gone
    bool operator==(const ChangePlan&) const = default;
};

// What the scheduling filter needs besides the root.
struct PlanFilterInputs {
    std::vector<std::string> exclusions; // excluded folders and other roots kept out
    std::string data_folder;             // the program's own data, never indexed
    bool include_hidden = false;
};

// Keeps the changed and rescan paths that belong to this root's work; a
// rescan of the root or a folder above it asks for a whole-root rescan, a
// removed root for a whole-root run of its own.
ChangePlan plan_folder_changes(const std::vector<std::string>& changed, const std::vector<std::string>& rescan,
                               bool root_removed, const std::string& root, const PlanFilterInputs& filter);

} // namespace vorna::content

#include "content/service/pending_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/indexer/scheduled_path_filter.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {

std::size_t path_depth(std::string_view path) {
    std::size_t depth = 0;
    std::optional<std::string> parent = core::path_parent(path);
    while (parent) {
        ++depth;
        parent = core::path_parent(*parent);
    }
    return depth;
}

// The earlier of two times; a NaN newcomer keeps the old value.
double earlier(double old, double t) {
    if (std::isnan(t)) return old;
    if (std::isnan(old)) return t;
    return std::min(old, t);
}

// Folds a flood of pending paths into their folders, deepest first, until at
// most coalesce_to remain; gives up to a whole-root run when only the root
// itself would be left to fold into.
void coalesce(ScheduleEntry& entry, const std::string& root, double t) {
    std::map<std::string, PendingPath> folded = entry.pending;
    const std::size_t root_depth = path_depth(root);
    while (folded.size() > coalesce_to) {
        std::size_t deepest = 0;
        std::vector<std::pair<std::string, std::size_t>> snapshot;
        snapshot.reserve(folded.size());
        for (const auto& [path, pending] : folded) {
            snapshot.emplace_back(path, path_depth(path));
            deepest = std::max(deepest, snapshot.back().second);
        }
        if (root_depth >= deepest) {
            entry.pending.clear();
            if (entry.kind == no_root_work) {
                entry.kind = too_many_changes;
                entry.first_mark = t;
            }
            entry.last_mark = t;
            return;
        }
        for (const auto& [path, depth] : snapshot) {
            if (depth != deepest) continue;
            auto found = folded.find(path);
            if (found == folded.end()) continue;
            const double first_seen = found->second.first_seen;
            folded.erase(found);
            const std::string parent = core::path_parent(path).value_or(path);
            auto [slot, inserted] = folded.try_emplace(parent, PendingPath{first_seen, PathKind::Changed});
            if (!inserted) slot->second = {earlier(slot->second.first_seen, first_seen), PathKind::Changed};
        }
        std::set<std::string> keys;
        for (const auto& [path, pending] : folded) keys.insert(path);
        std::erase_if(folded, [&keys](const auto& pair) { return has_ancestor_in(pair.first, keys); });
    }
    entry.pending = std::move(folded);
}

} // namespace

double path_backoff(std::int32_t repeats) {
    const int steps = std::clamp(repeats, 0, 6);
    return std::min(30.0 * static_cast<double>(1 << steps), 1800.0);
}

double earliest_handling(const ScheduleEntry& entry, const std::string& path, PathKind kind) {
    constexpr double never = -std::numeric_limits<double>::infinity();
    if (kind == PathKind::Rescan) {
        auto at = entry.rescanned_at.find(path);
        return at == entry.rescanned_at.end() ? never : at->second + rescan_spacing_seconds;
    }
    auto at = entry.handled_at.find(path);
    if (at == entry.handled_at.end()) return never;
    auto repeats = entry.repeats.find(path);
    return at->second + path_backoff(repeats == entry.repeats.end() ? 0 : repeats->second);
}

std::optional<double> pending_due(const ScheduleEntry& entry) {
    std::optional<double> best;
    for (const auto& [path, pending] : entry.pending) {
        const double ready = std::max(pending.first_seen + settle_seconds, earliest_handling(entry, path, pending.kind));
        if (!std::isnan(ready) && (!best || ready < *best)) best = ready;
    }
    return best;
}

bool has_ancestor_in(std::string_view path, const std::set<std::string>& set) {
    for (auto parent = core::path_parent(path); parent; parent = core::path_parent(*parent))
        if (set.contains(*parent)) return true;
    return false;
}

void WorkSchedule::note_changes(const std::string& root, const std::vector<std::string>& changed,
                                const std::vector<std::string>& rescan, double t) {
    ScheduleEntry& entry = entries_[root];
    for (const std::string& path : changed) {
        auto [slot, inserted] = entry.pending.try_emplace(path, PendingPath{t, PathKind::Changed});
        if (!inserted) slot->second = {earlier(slot->second.first_seen, t), PathKind::Changed};
    }
    for (const std::string& path : rescan) {
        auto [slot, inserted] = entry.pending.try_emplace(path, PendingPath{t, PathKind::Rescan});
        if (!inserted) slot->second.first_seen = earlier(slot->second.first_seen, t);
    }
    if (entry.pending.size() > coalesce_above) coalesce(entry, root, t);
}

void WorkSchedule::hand_back(const WorkItem& item, double t_root, double t_paths) {
    if (!item.is_batch()) {
        mark(item.root, item.kind, t_root);
        return;
    }
    note_changes(item.root, {item.paths.begin(), item.paths.end()}, {item.rescan.begin(), item.rescan.end()},
                 t_paths);
}

ChangePlan plan_folder_changes(const std::vector<std::string>& changed, const std::vector<std::string>& rescan,
                               bool root_removed, const std::string& root, const PlanFilterInputs& inputs) {
    const ScheduledPathFilter filter(root, inputs.include_hidden, inputs.exclusions, inputs.data_folder);
    ChangePlan plan;
    plan.changed = accepted_paths(filter, changed);
    for (const std::string& path : rescan) {
        if (core::path_key_within(root, path)) {
            plan.kind = root_rescan;
            continue;
        }
        if (filter.accepts(path)) plan.rescan.push_back(path);
    }
    if (root_removed) plan.kind = root_gone;
    return plan;
}

} // namespace vorna::content

#include "content/service/work_schedule.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/service/pending_paths.h"

namespace vorna::content {

namespace {

bool rebuild_waits_for_last_run(std::uint8_t kind) {
    return kind == root_rescan || kind == root_gone || kind == too_many_changes;
}

// When the entry's whole-root work is ready; none without such work.
std::optional<double> root_ready(const ScheduleEntry& entry) {
    if (entry.kind == no_root_work) return std::nullopt;
    double ready = entry.first_mark + settle_seconds;
    // A root whose watcher-driven rebuild keeps failing is retried at a slow pace.
    if (rebuild_waits_for_last_run(entry.kind) && entry.last_run)
        ready = std::max(ready, *entry.last_run + retry_after_run_seconds);
    return ready;
}

// a < b by the IEEE total order, enough for the finite and NaN values a schedule holds.
bool total_less(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        if (std::isnan(a) && std::isnan(b)) return std::signbit(a) && !std::signbit(b);
        if (std::isnan(a)) return std::signbit(a);
        return !std::signbit(b);
    }
    return a < b;
}

} // namespace

bool ScheduleEntry::settled() const {
    // The back-off bookkeeping of handled paths is not work.
    return kind == no_root_work && pending.empty();
}

void WorkSchedule::mark(const std::string& root, std::uint8_t kind, double now) {
    ScheduleEntry& entry = entries_[root];
    if (kind < root_rescan || entry.kind == no_root_work) {
        entry.first_mark = now;
        entry.kind = kind;
    }
    entry.last_mark = now;
}

void WorkSchedule::settle(const std::string& root, double run_start, double now) {
    ScheduleEntry& entry = entries_[root];
    // A mark made while the run went on still needs a run of its own.
    if (entry.kind != no_root_work && run_start >= entry.last_mark) entry.kind = no_root_work;
    entry.last_run = now;
}

std::optional<double> WorkSchedule::next_due() const {
    std::optional<double> best;
    auto consider = [&best](std::optional<double> t) {
        if (t && !std::isnan(*t) && (!best || *t < *best)) best = t;
    };
    for (const auto& [root, entry] : entries_) {
        consider(root_ready(entry));
        consider(pending_due(entry));
    }
    return best;
}

void WorkSchedule::retain_roots(const std::set<std::string>& roots) {
    std::erase_if(entries_, [&roots](const auto& pair) { return !roots.contains(pair.first); });
}

bool WorkSchedule::all_settled() const {
    return std::ranges::all_of(entries_, [](const auto& pair) { return pair.second.settled(); });
}

const ScheduleEntry* WorkSchedule::entry(const std::string& root) const {
    auto found = entries_.find(root);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<WorkItem> WorkSchedule::take_due(double now) {
    struct Candidate {
        std::map<std::string, ScheduleEntry>::iterator entry;
        double ready;
        bool rebuild;
    };
    std::optional<Candidate> winner;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        std::optional<Candidate> candidate;
        if (auto ready = root_ready(it->second); ready && *ready <= now) candidate = Candidate{it, *ready, true};
        else if (auto due = pending_due(it->second); due && *due <= now) candidate = Candidate{it, *due, false};
        // Ties go to the root that sorts first.
        if (candidate && (!winner || candidate->ready < winner->ready)) winner = candidate;
    }
    if (!winner) return std::nullopt;

    const std::string& root = winner->entry->first;
    ScheduleEntry& entry = winner->entry->second;
    if (winner->rebuild) {
        WorkItem item{.root = root, .kind = entry.kind};
        entry.kind = no_root_work;
        entry.pending.clear();
        return item;
    }

    // Once the root is due, every path whose back-off has passed goes along.
    std::vector<std::pair<std::string, PendingPath>> ready;
    for (const auto& [path, pending] : entry.pending)
        if (earliest_handling(entry, path, pending.kind) <= now) ready.emplace_back(path, pending);
    std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) {
        if (total_less(a.second.first_seen, b.second.first_seen)) return true;
        if (total_less(b.second.first_seen, a.second.first_seen)) return false;
        return a.first < b.first;
    });
    if (ready.size() > batch_path_limit) ready.resize(batch_path_limit);

    std::set<std::string> kept;
    for (const auto& [path, pending] : ready) kept.insert(path);
    WorkItem item{.root = root};
    for (const auto& [path, pending] : ready) {
        if (has_ancestor_in(path, kept)) continue;
        item.paths.insert(path);
        if (pending.kind == PathKind::Rescan) item.rescan.insert(path);
    }
    for (const auto& [path, pending] : entry.pending)
        if (!item.paths.contains(path) && has_ancestor_in(path, item.paths)) item.absorbed.insert(path);
    for (const std::string& path : item.paths) entry.pending.erase(path);
    for (const std::string& path : item.absorbed) entry.pending.erase(path);
    return item;
}

void WorkSchedule::finish(const WorkItem& item, double now) {
    auto found = entries_.find(item.root);
    if (found == entries_.end()) return;
    ScheduleEntry& entry = found->second;
    if (!item.is_batch()) entry.last_run = now;

    std::set<std::string> handled = item.paths;
    handled.insert(item.absorbed.begin(), item.absorbed.end());

    // A path handled again between one and two back-off periods after its
    // previous handling keeps changing: its back-off grows.
    std::map<std::string, std::int32_t> raised;
    for (const std::string& path : handled) {
        auto at = entry.handled_at.find(path);
        if (at == entry.handled_at.end()) continue;
        auto repeats = entry.repeats.find(path);
        const std::int32_t r = repeats == entry.repeats.end() ? 0 : repeats->second;
        const double backoff = path_backoff(r);
        const double age = now - at->second;
        if (backoff <= age && age < 2 * backoff) raised[path] = r + 1;
    }
    // Paths quiet for twice their back-off are forgotten.
    std::erase_if(entry.handled_at, [&](const auto& pair) {
        auto repeats = entry.repeats.find(pair.first);
        const std::int32_t r = repeats == entry.repeats.end() ? 0 : repeats->second;
        return pair.second + 2 * path_backoff(r) <= now;
    });
    std::erase_if(entry.rescanned_at,
                  [now](const auto& pair) { return pair.second + rescan_spacing_seconds <= now; });
    for (const std::string& path : handled) entry.handled_at[path] = now;
    std::erase_if(entry.repeats, [&](const auto& pair) { return !entry.handled_at.contains(pair.first); });
    for (const auto& [path, r] : raised) entry.repeats[path] = r;
    for (const std::string& path : item.rescan) entry.rescanned_at[path] = now;
}

void ChangeStream::note(double t) {
    if (!began_ || t - last_ >= settle_seconds) began_ = t;
    last_ = t;
}

std::optional<double> ChangeStream::settles_at(double now) const {
    if (!began_ || now - last_ >= settle_seconds) return std::nullopt;
    const double settles = std::min(last_ + settle_seconds, *began_ + burst_wait_limit_seconds);
    if (settles <= now) return std::nullopt;
    return settles;
}

} // namespace vorna::content

// What the service has to do per root, and when. A root carries at most one
// pending whole-root run (its kind) and a set of pending paths below it; work
// is taken one item at a time, the most overdue first. Changes wait a short
// settling time so bursts collect, and a path that keeps changing is handled
// less and less often. Times are seconds since the service thread started.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

// Kinds of whole-root work, in the order they were added to the service.
inline constexpr std::uint8_t root_added = 0;
inline constexpr std::uint8_t reindex_requested = 1;
inline constexpr std::uint8_t changes_missed = 2;
inline constexpr std::uint8_t roots_moved = 5;
inline constexpr std::uint8_t root_rescan = 6;      // a watcher lost track of the root
inline constexpr std::uint8_t root_gone = 7;        // the root itself was removed
inline constexpr std::uint8_t too_many_changes = 8; // coalescing gave up
inline constexpr std::uint8_t no_root_work = 255;

inline constexpr double settle_seconds = 0.7;
inline constexpr double retry_after_run_seconds = 600;
inline constexpr double rescan_spacing_seconds = 300;
inline constexpr std::size_t batch_path_limit = 512;
inline constexpr std::size_t coalesce_above = 4096;
inline constexpr std::size_t coalesce_to = 2048;

enum class PathKind : std::uint8_t { Changed = 0, Rescan = 1 };

struct PendingPath {
    double first_seen = 0;
    PathKind kind = PathKind::Changed;
    bool operator==(const PendingPath&) const = default;
};

struct ScheduleEntry {
    std::optional<double> last_run;
    double first_mark = 0;
    double last_mark = 0;
    std::uint8_t kind = no_root_work;
    std::map<std::string, PendingPath> pending;
    std::map<std::string, double> handled_at;
    std::map<std::string, std::int32_t> repeats;
    std::map<std::string, double> rescanned_at;

    // Nothing to run, now or later.
    bool settled() const;
};

struct WorkItem {
    std::string root;
    std::set<std::string> paths;    // top paths of a batch
    std::set<std::string> rescan;   // the members of paths to walk again
    std::set<std::string> absorbed; // pending paths below one of paths, taken along
    std::uint8_t kind = no_root_work; // 255: a batch of paths; else the whole-root kind

    bool is_batch() const { return kind == no_root_work; }
    bool operator==(const WorkItem&) const = default;
};

// Changes still streaming in (the last one less than settle_seconds ago)
// hold work back until the stream pauses, so that a burst lands in the
// schedule whole and is taken as one batch rather than in pieces; a stream
// that never pauses is served burst_wait_limit_seconds after it began.
inline constexpr double burst_wait_limit_seconds = 10;

class ChangeStream {
public:
    void note(double t);
    // When held-back work may be taken; none when nothing holds it.
    std::optional<double> settles_at(double now) const;

private:
    std::optional<double> began_;
    double last_ = 0;
};

class WorkSchedule {
public:
    // Whole-root work.
    void mark(const std::string& root, std::uint8_t kind, double now);
    void settle(const std::string& root, double run_start, double now);
    std::optional<double> next_due() const;
    void retain_roots(const std::set<std::string>& roots);

    // Paths (pending_paths.cpp).
    void note_changes(const std::string& root, const std::vector<std::string>& changed,
                      const std::vector<std::string>& rescan, double t);
    void hand_back(const WorkItem& item, double t_root, double t_paths);

    // Taking and finishing work.
    std::optional<WorkItem> take_due(double now);
    void finish(const WorkItem& item, double now);

    // No entry has anything to run.
    bool all_settled() const;

    const std::map<std::string, ScheduleEntry>& entries() const { return entries_; }
    const ScheduleEntry* entry(const std::string& root) const;

private:
    std::map<std::string, ScheduleEntry> entries_;
};

} // namespace vorna::content

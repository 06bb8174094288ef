// Bookkeeping of the results that background tasks send back to a view:
// pairing a result with the task that was pending, handing a result to a
// tool that may already be closed, taking the next queued path and noting a
// changed text.
#pragma once

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna::core {

// The archive tasks of a window: at most one pending, and those finished.
template <class Task, class Result> struct ArchiveTaskLog {
    std::optional<Task> pending;
    std::vector<std::pair<Task, Result>> finished;
};

// Files the finished task with its result; a result without a pending task
// is dropped.
template <class Task, class Result> void record_archive_result(ArchiveTaskLog<Task, Result>& log, Result result) {
    if (!log.pending) return;
    log.finished.emplace_back(std::move(*log.pending), std::move(result));
    log.pending.reset();
}

template <class Items> struct ExtractTaskResult {
    std::optional<Items> items; // the extracted items, when the task reports them
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

// The extraction tasks of a window, with every path and (distinct) name
// their results brought.
template <class Task, class Items> struct ExtractTaskLog {
    std::optional<Task> pending;
    std::vector<std::pair<Task, Items>> finished;
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

// Takes the pending task out; files it with the result's items when both are
// there. The result's paths and new names are kept either way.
template <class Task, class Items>
void record_extract_result(ExtractTaskLog<Task, Items>& log, ExtractTaskResult<Items> result) {
    std::optional<Task> task = std::exchange(log.pending, std::nullopt);
    if (task && result.items) log.finished.emplace_back(std::move(*task), std::move(*result.items));
    std::ranges::move(result.paths, std::back_inserter(log.paths));
    for (std::string& name : result.names) {
        if (std::ranges::find(log.names, name) == log.names.end()) log.names.push_back(std::move(name));
    }
}

// Hands a scan result to the cleanup view's model; false when the view is
// gone (the result is dropped).
template <class Model, class Result> bool deliver_cleanup_result(Model* model, Result&& result) {
    return model != nullptr && model->accept_scan_result(std::forward<Result>(result));
}

// Hands a comparison result to the sync tool; false when the tool is gone.
template <class Tool, class Result> bool apply_sync_accept(Tool* tool, Result&& result) {
    return tool != nullptr && tool->accept_result(std::forward<Result>(result));
}

// When nothing is current, takes the front of the queue; a path there
// becomes current and is returned. Otherwise, and for an empty entry or an
// empty queue, none.
std::optional<std::string> next_pending_path(std::deque<std::optional<std::string>>& queue,
                                             std::optional<std::string>& current);

// Stores `value` in `slot` unless it already holds it; returns a copy of the
// stored value when it changed.
std::optional<std::string> set_if_changed(std::string& slot, std::string_view value);

} // namespace vorna::core

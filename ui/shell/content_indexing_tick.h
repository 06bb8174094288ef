// What the program knows of its index runs between two polls: the overall
// progress, each folder's progress, the index jobs a notice waits for, the
// folders that could not be read, and the counts still being taken. The poll
// step feeds it the service's events; it touches no disk and no window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/service/index_progress.h"
#include "content/service/service_messages.h"
#include "core/stores/index_notices.h"
#include "core/stores/index_progress.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

// A folder added or re-indexed on request; its run's end is announced.
struct IndexJob {
    content::RequestId request = 0;
    std::string folder;
    bool operator==(const IndexJob&) const = default;
};

// The folders of one indexed folder that the system refused to open.
struct BlockedFolders {
    std::string folder;
    std::vector<std::string> paths; // sorted
    bool operator==(const BlockedFolders&) const = default;
};

// A count of indexed files still running: under a folder key, or the whole
// index without one; `again` asks for one more count when it ends.
struct StatsRequest {
    std::optional<std::string> key;
    bool again = false;
};

struct TickReport {
    bool changed = false;
    // The notice of runs that ended with the last job; none while jobs wait.
    std::optional<core::IndexNotice> notice;
    // Counts to take now (a folder key, or none for the whole index).
    std::vector<std::optional<std::string>> counts;
};

class IndexTracker {
public:
    content::IndexProgress progress;
    std::map<std::string, core::FolderProgress> folder_progress; // by the service's folder key
    std::vector<IndexJob> jobs;
    std::vector<core::IndexRunResult> finished_folders;
    std::uint64_t failed_job_count = 0;
    std::vector<BlockedFolders> blocked_folders;
    std::vector<StatsRequest> stats_requests;

    // Folds the events in, in order: jobs and blocked folders first, then the
    // progress of each folder and of the whole. Counts are asked for each
    // finished folder and for the total.
    TickReport take_events(std::span<const content::ServiceEvent> events, core::UiLanguage language);

    // A count is wanted; true when its thread is to start, false when one for
    // the same key runs already (it is then asked to count once more).
    bool want_count(const std::optional<std::string>& key);
    // A count arrived; none when it could not be taken. True when it is to be
    // taken once more (its result is then ignored). Answers whether anything
    // shown changed in `changed`.
    bool count_arrived(const std::optional<std::string>& key, std::optional<std::uint64_t> count, bool& changed);
    // A count whose thread could not start leaves no request behind.
    void count_not_started(const std::optional<std::string>& key);

    // Drops what belongs to folders no longer indexed; once no job waits,
    // the ended runs no notice has told of yet go too.
    void keep_folders(std::span<const std::string> folders);
    // The service is replaced: its progress, jobs and their bookkeeping go
    // without a notice.
    void forget_runs();

    // Something is under way that the poll must follow closely.
    bool pending(bool service_running) const;

    // The published progress: one record per indexed folder that has any,
    // in the folders' order.
    std::vector<core::ProgressFolder> records(std::span<const std::string> folders) const;
    // The key of the entry that stands for the folder: the same text, else
    // the one entry equal to it as the index compares paths, unless that is
    // another indexed folder's form too.
    std::optional<std::string> folder_key(const std::string& folder, std::span<const std::string> folders) const;
};

// The folder's name as a notice shows it: its last part, trailing
// separators ignored.
std::string folder_display_name(std::string_view folder);

} // namespace vorna::ui

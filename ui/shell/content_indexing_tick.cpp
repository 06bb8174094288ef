#include "ui/shell/content_indexing_tick.h"

#include <algorithm>
#include <variant>

#include "content/index/index_paths.h"
#include "content/indexer/scan_walk.h"
#include "core/scope/path_forms.h"
#include "core/search/folder_search.h"

namespace vorna::ui {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

using core::FolderProgress;
using core::ProgressState;

std::uint64_t file_count(const content::ScanReport& report) {
    return report.added + report.updated + report.unchanged;
}

// The folders a run could not open, from the walk's messages.
std::vector<std::string> unreadable_folders(const content::ScanReport& report) {
    std::vector<std::string> folders;
    for (const std::string& message : report.messages) {
        const std::string_view text = message;
        if (!text.starts_with(content::unreadable_folder_message) || !text.ends_with(')')) continue;
        folders.emplace_back(text.substr(content::unreadable_folder_message.size(),
                                         text.size() - content::unreadable_folder_message.size() - 1));
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool named(const std::vector<content::RequestId>& requests, content::RequestId request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// Removes the jobs the event answers; whether any went.
bool remove_jobs(std::vector<IndexJob>& jobs, const std::vector<content::RequestId>& requests) {
    return std::erase_if(jobs, [&](const IndexJob& job) { return named(requests, job.request); }) > 0;
}

void set_blocked(std::vector<BlockedFolders>& blocked, const std::string& folder, std::vector<std::string> paths) {
    auto at = std::find_if(blocked.begin(), blocked.end(), [&](const BlockedFolders& b) { return b.folder == folder; });
    if (paths.empty()) {
        if (at != blocked.end()) blocked.erase(at);
        return;
    }
    if (at != blocked.end()) {
        at->paths = std::move(paths);
    } else {
        blocked.push_back({folder, std::move(paths)});
    }
}

// An event that only says nothing was found yet changes nothing shown.
bool quiet(const content::ServiceEvent& event) {
    const auto* progress = std::get_if<content::service_event::Progress>(&event);
    if (progress == nullptr) return false;
    const auto* finding = std::get_if<content::ScanProgress::Finding>(&progress->progress.event);
    return finding != nullptr && finding->visited == 0;
}

void update_folder(std::map<std::string, FolderProgress>& folders, const content::ServiceEvent& event,
                   std::vector<std::optional<std::string>>& counts) {
    std::visit(Overloaded{
                   [&](const content::service_event::Status& s) {
                       if (const auto* working = std::get_if<content::Working>(&s.status)) {
                           auto [at, added] = folders.try_emplace(working->root, FolderProgress{ProgressState::scanning});
                           if (!added && at->second.state != ProgressState::finding &&
                               at->second.state != ProgressState::indexing) {
                               at->second = FolderProgress{ProgressState::scanning};
                           }
                       } else if (std::holds_alternative<content::Paused>(s.status)) {
                           for (auto& [key, folder] : folders) {
                               if (folder.state != ProgressState::done) folder = FolderProgress{ProgressState::paused};
                           }
                       }
                   },
                   [&](const content::service_event::Progress& p) {
                       std::visit(Overloaded{
                                      [&](const content::ScanProgress::Finding& f) {
                                          folders[p.root] = f.visited > 0
                                                                ? FolderProgress{.state = ProgressState::finding,
                                                                                 .found = f.visited,
                                                                                 .read = f.read}
                                                                : FolderProgress{ProgressState::scanning};
                                      },
                                      [&](const content::ScanProgress::Indexing& i) {
                                          folders[p.root] =
                                              FolderProgress{.state = ProgressState::indexing, .total = i.total};
                                      },
                                      [&](const content::ScanProgress::Current& c) {
                                          folders[p.root] = FolderProgress{.state = ProgressState::indexing,
                                                                           .done = c.done,
                                                                           .total = c.total,
                                                                           .current = c.name};
                                      },
                                      [](const content::ScanProgress::Done&) {},
                                  },
                                  p.progress.event);
                   },
                   [&](const content::service_event::RunFinished& r) {
                       folders[r.root] = FolderProgress{.state = ProgressState::done, .files = file_count(r.summary)};
                       counts.emplace_back(r.root);
                       counts.emplace_back(std::nullopt);
                   },
                   [](const content::service_event::Notice&) {},
               },
               event);
}

} // namespace

std::string folder_display_name(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const std::size_t cut = folder.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? folder : folder.substr(cut + 1));
}

TickReport IndexTracker::take_events(std::span<const content::ServiceEvent> events, core::UiLanguage language) {
    TickReport report;
    const content::IndexProgress progress_before = progress;
    const auto folders_before = folder_progress;

    // Jobs first, so that a notice counts the run that ends in this batch.
    for (const content::ServiceEvent& event : events) {
        if (!quiet(event)) report.changed = true;
        const bool had_jobs = !jobs.empty();
        if (const auto* failed = std::get_if<content::service_event::Notice>(&event)) {
            if (core::is_permission_denied_message(failed->message)) {
                const std::string* last = nullptr; // consecutive jobs of one folder count once
                for (const IndexJob& job : jobs) {
                    if (!named(failed->requests, job.request) || (last != nullptr && *last == job.folder)) continue;
                    set_blocked(blocked_folders, job.folder, {job.folder});
                    last = &job.folder;
                }
            }
            if (had_jobs && remove_jobs(jobs, failed->requests)) ++failed_job_count;
        } else if (const auto* finished = std::get_if<content::service_event::RunFinished>(&event)) {
            if (!finished->root_run) continue;
            set_blocked(blocked_folders, finished->root, unreadable_folders(finished->summary));
            if (had_jobs && remove_jobs(jobs, finished->requests)) {
                finished_folders.push_back({folder_display_name(finished->root), file_count(finished->summary),
                                            finished->summary.skipped});
            }
        }
        if (had_jobs && jobs.empty() && (!finished_folders.empty() || failed_job_count > 0)) {
            report.notice = core::index_result_notification(finished_folders, failed_job_count, language);
            finished_folders.clear();
            failed_job_count = 0;
        }
    }

    for (const content::ServiceEvent& event : events) {
        progress = content::next_index_progress(std::move(progress), event);
        update_folder(folder_progress, event, report.counts);
    }
    if (progress != progress_before || folder_progress != folders_before) report.changed = true;
    return report;
}

bool IndexTracker::want_count(const std::optional<std::string>& key) {
    for (StatsRequest& request : stats_requests) {
        if (request.key == key) {
            request.again = true;
            return false;
        }
    }
    stats_requests.push_back({key, false});
    return true;
}

void IndexTracker::count_not_started(const std::optional<std::string>& key) {
    auto at = std::find_if(stats_requests.begin(), stats_requests.end(),
                           [&](const StatsRequest& request) { return request.key == key; });
    if (at != stats_requests.end()) stats_requests.erase(at);
}

bool IndexTracker::count_arrived(const std::optional<std::string>& key, std::optional<std::uint64_t> count,
                                 bool& changed) {
    auto at = std::find_if(stats_requests.begin(), stats_requests.end(),
                           [&](const StatsRequest& request) { return request.key == key; });
    if (at != stats_requests.end()) {
        const bool again = at->again;
        stats_requests.erase(at);
        if (again) return true;
    }
    if (!count) return false;
    if (!key) {
        if (auto* indexed = std::get_if<content::index_progress::Indexed>(&progress); indexed && indexed->files != *count) {
            indexed->files = *count;
            changed = true;
        }
        return false;
    }
    auto folder = folder_progress.find(*key);
    if (folder != folder_progress.end() && folder->second.state == ProgressState::done && folder->second.files != *count) {
        folder->second.files = *count;
        changed = true;
    }
    return false;
}

void IndexTracker::keep_folders(std::span<const std::string> folders) {
    const auto indexed = [&](std::string_view folder) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& kept) { return core::path_text_eq(kept, folder); });
    };
    std::erase_if(blocked_folders, [&](const BlockedFolders& b) { return !indexed(b.folder); });
    std::erase_if(jobs, [&](const IndexJob& job) { return !indexed(job.folder); });
    // With no job left to end them, the runs that ended already would only
    // turn up in the notice of some later job.
    if (jobs.empty()) {
        finished_folders.clear();
        failed_job_count = 0;
    }
    std::erase_if(folder_progress, [&](const auto& entry) {
        return std::none_of(folders.begin(), folders.end(), [&](const std::string& kept) {
            return content::index_paths_equal(kept, entry.first);
        });
    });
}

void IndexTracker::forget_runs() {
    folder_progress.clear();
    jobs.clear();
    finished_folders.clear();
    failed_job_count = 0;
}

bool IndexTracker::pending(bool service_running) const {
    if (!jobs.empty() || !stats_requests.empty()) return true;
    if (!service_running) return false;
    return std::holds_alternative<content::index_progress::Finding>(progress) ||
           std::holds_alternative<content::index_progress::Updating>(progress) ||
           std::holds_alternative<content::index_progress::Indexing>(progress);
}

std::optional<std::string> IndexTracker::folder_key(const std::string& folder,
                                                    std::span<const std::string> folders) const {
    if (folder_progress.contains(folder)) return folder;
    const std::string form = content::normalize_index_path(folder);
    std::optional<std::string> found;
    for (const auto& [key, entry] : folder_progress) {
        if (!content::index_paths_equal(key, folder)) continue;
        const bool other_folder = std::any_of(folders.begin(), folders.end(), [&](const std::string& other) {
            return other != folder && content::normalize_index_path(other) == form;
        });
        if (other_folder) continue;
        if (found) return std::nullopt; // several: none stands for it
        found = key;
    }
    return found;
}

std::vector<core::ProgressFolder> IndexTracker::records(std::span<const std::string> folders) const {
    std::vector<core::ProgressFolder> out;
    for (const std::string& folder : folders) {
        if (auto key = folder_key(folder, folders)) out.push_back({folder, folder_progress.at(*key)});
    }
    return out;
}

} // namespace vorna::ui

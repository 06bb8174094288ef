// The window's archive work: compressions and extractions run as jobs on the
// background executor, one started by a command at a time, each with a shared
// cancel flag and progress record and a card in the progress layer. Archives
// opened from the listing are extracted beside themselves one after another
// as one run under the progress sheet, which stays up at least 600 ms and
// ends with one report. Main thread only, except the progress record and the
// cancel flag, which the worker shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_listing.h"
#include "core/archive/archive_model.h"
#include "core/explorer_util/archive_log.h"
#include "core/explorer_util/archive_outcome.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"

namespace vorna::ui {

struct ExplorerView;
using ArchiveCx = kelv::Context<ExplorerView>;

// What a worker has reported: the item it works on, and bytes done of the total.
struct ArchiveProgressValue {
    std::optional<std::string> current; // none until the first item
    std::uint64_t done = 0;
    std::uint64_t total = 0; // 0 while unknown
};

// The progress record a worker writes and the displays read, under its lock.
class ArchiveJobProgress {
  public:
    ArchiveProgressValue read() const;
    void report(const core::ProgressReport& report);

  private:
    mutable std::mutex mutex_;
    ArchiveProgressValue value_;
};

// 0..1: done over total once an item was reported and the total is known,
// capped at 1; 1 for a finished run.
double archive_progress_fraction(const ArchiveProgressValue& progress, bool finished = false);
// The fraction in whole percent, halves rounded up: "42%".
std::string archive_progress_percent(double fraction);
// The item's file name, or "Preparing" before the first item.
std::string archive_progress_title(core::UiLanguage language, const std::optional<std::string>& item);

// What a job's end does besides reporting.
struct ArchiveFollowUp {
    struct None {};
    // One entry extracted into this private folder, then opened.
    struct Preview {
        std::string folder;
    };
    struct QueuedRun {
        std::uint64_t generation = 0; // the run it belongs to
    };
    std::variant<None, Preview, QueuedRun> value;
};

// One running job, and its card in the progress layer.
struct ArchiveJob {
    std::uint64_t id = 0;
    core::ArchiveTask task;
    ArchiveFollowUp follow_up;
    core::CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ArchiveJobProgress> progress = std::make_shared<ArchiveJobProgress>();
    bool started_from_busy_sheet = false; // it belongs to the browsing sheet open then
    std::uint64_t sheet_generation = 0;

    // A job of the run the progress sheet shows.
    bool reports_to_sheet() const { return std::holds_alternative<ArchiveFollowUp::QueuedRun>(follow_up.value); }
};

// The run of queued extractions the progress sheet shows.
struct ArchiveRun {
    core::ArchiveTask task; // the current job's
    kelv::Instant started{};
    core::CancelFlag cancel;
    std::shared_ptr<ArchiveJobProgress> progress;
    bool finishing = false; // its last job has ended
};

// The browsing sheet's state: one folder of an archive at a time.
struct ArchiveSheet {
    std::string archive_path;
    std::string folder;                                  // "/"-joined inside the archive; "" is the top level
    std::shared_ptr<const core::ArchiveListing> listing; // none while read, or when it failed
    std::optional<std::string> selected;                 // an entry path
    std::optional<std::string> error;
    std::optional<std::string> password; // what the archive was opened with
    std::uint64_t generation = 0;
    bool busy = false; // the listing is read, or an extraction from the sheet runs
};

// What the password sheet runs again with the typed password.
struct ArchivePasswordRetry {
    struct Task {
        core::ArchiveTask task;
        // The extraction of an archive opened from the listing. No default
        // member initializer: the variant's default (value-initialized) gives false.
        bool queued;
    };
    struct Browse {
        std::string archive;
    };
    // An entry of the browsed archive, previewed or extracted to a picked folder.
    struct Entry {
        std::string entry;
        bool preview = false;
    };
    std::variant<Task, Browse, Entry> value;
};

// The window's archive state: its jobs, the browsing sheet, the queued run and its log.
struct ArchiveWork {
    std::vector<ArchiveJob> archive_jobs;
    std::optional<ArchiveSheet> sheet;
    std::uint64_t sheet_counter = 0; // one more at every opening of the browsing sheet
    std::uint64_t job_counter = 0;
    bool ticker_running = false;
    std::optional<ArchiveRun> run;
    std::uint64_t run_generation = 0; // one more whenever a run ends
    core::ArchiveLog log;
    std::vector<std::string> temporary_paths; // preview folders, removed when a sheet closes
};

// PasswordRequired or WrongPassword: the password sheet asks.
bool is_password_error(const core::ArchiveError& error);

// Starts a job unless one runs; a refused request shows a notice naming the
// running job. Answers whether it started.
bool start_archive_job(ExplorerView& view, core::ArchiveTask task, ArchiveFollowUp follow_up, ArchiveCx& cx);
// One tick of the progress loop (every 120 ms while jobs run): redraws and
// answers true while a job runs; otherwise clears the ticking flag, without
// a redraw, and answers false.
bool archive_progress_tick(ExplorerView& view, ArchiveCx& cx);
// Starts the task as the run's current job under the progress sheet.
void begin_archive_job(ExplorerView& view, core::ArchiveTask task, ArchiveCx& cx);
// An archive opened from the listing: queued, and extracted beside itself in turn.
void open_archive_file(ExplorerView& view, const std::string& path, ArchiveCx& cx);
// Begins the next queued archive, or lets the run end (not before 600 ms).
void continue_archive_queue(ExplorerView& view, ArchiveCx& cx);
void finish_archive_run(ExplorerView& view, ArchiveCx& cx);
// A job's end on the main thread; a job no longer listed is dropped.
void finish_archive_job(ExplorerView& view, std::uint64_t id,
                        std::expected<core::ArchiveOutcome, core::ArchiveError> result, ArchiveCx& cx);
// Any sheet closed: the browsing sheet's state goes, the jobs started from it
// while it was busy are cancelled, and the preview folders are removed.
void archive_sheet_closed(ExplorerView& view, ArchiveCx& cx);
// Removes the folder off the window thread.
void remove_temporary_folder(std::string folder, ArchiveCx& cx);
// A sheet without fields replaces one with fields (the password's): the
// fields go, and the window has the keys again.
void drop_sheet_fields(ExplorerView& view, ArchiveCx& cx);
// The password sheet for a failed action.
void ask_archive_password(ExplorerView& view, ArchivePasswordRetry retry, bool wrong_password, ArchiveCx& cx);

} // namespace vorna::ui

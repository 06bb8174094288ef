#include "ui/explorer/archive_jobs.h"

#include <chrono>
#include <cmath>

#include "base/utf8.h"
#include "core/text/os_error_text.h"
#include "core/explorer_util/archive_task.h"
#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/desktop/preview_folders.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/archive_password_sheet.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

constexpr auto ticker_period = std::chrono::milliseconds(120);
constexpr auto shortest_run = std::chrono::milliseconds(600);

// Redraws the window while jobs run, so that their progress shows.
void start_progress_ticker(ExplorerView& view, ArchiveCx& cx) {
    if (view.archive->ticker_running) return;
    view.archive->ticker_running = true;
    cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
          for (;;) {
              co_await app.timer(ticker_period);
              bool again = false;
              weak.update(app.app(), [&](ExplorerView& view, ArchiveCx& cx) { again = archive_progress_tick(view, cx); });
              if (!again) co_return;
          }
      }).detach();
}

} // namespace

bool archive_progress_tick(ExplorerView& view, ArchiveCx& cx) {
    if (view.archive->archive_jobs.empty()) {
        // Cleared only here, so that the next job starts a loop of its own.
        view.archive->ticker_running = false;
        return false;
    }
    cx.notify();
    return true;
}

namespace {

void run_archive_job(ExplorerView& view, core::ArchiveTask task, ArchiveFollowUp follow_up, core::CancelFlag cancel,
                     std::shared_ptr<ArchiveJobProgress> progress, ArchiveCx& cx) {
    const std::uint64_t id = ++view.archive->job_counter;
    const std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    view.archive->archive_jobs.push_back(ArchiveJob{.id = id,
                                                    .task = task,
                                                    .follow_up = std::move(follow_up),
                                                    .cancel = cancel,
                                                    .progress = progress,
                                                    .started_from_busy_sheet = sheet && sheet->busy,
                                                    .sheet_generation = sheet ? sheet->generation : 0});
    start_progress_ticker(view, cx);
    cx.notify();
    // Counted from here; the worker lets go when it ends, and a job dropped
    // before it ran lets go with its closure.
    auto work = std::make_shared<FileWorkGuard>();
    const bool preview =
        std::holds_alternative<ArchiveFollowUp::Preview>(view.archive->archive_jobs.back().follow_up.value);
    // The transfers' journal: a killed extraction's work folder is removed at the next start.
    std::shared_ptr<const core::TransferJournal> journal = view.hub ? view.hub->journal : nullptr;
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, task = std::move(task), cancel, progress, id, work,
              preview, journal = std::move(journal)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::expected<core::ArchiveOutcome, core::ArchiveError>> running =
              app.background().spawn([fs, task = std::move(task), cancel, progress, work, preview, journal] {
                  auto result = core::run_archive_task(
                      *fs, task, cancel, [progress](const core::ProgressReport& report) { progress->report(report); },
                      journal);
                  if (result && preview) {
                      for (const std::string& file : result->select)
                          platform::strip_execute_bits(file);
                  }
                  work->release();
                  return result;
              });
          std::expected<core::ArchiveOutcome, core::ArchiveError> result = co_await running;
          weak.update(app.app(),
                      [&](ExplorerView& view, ArchiveCx& cx) { finish_archive_job(view, id, std::move(result), cx); });
      }).detach();
}

// Ends the run once it has been up 600 ms, unless another run began meanwhile.
void wait_for_run_end(ExplorerView& view, kelv::Duration rest, ArchiveCx& cx) {
    cx.spawn([weak = cx.weak_entity(), rest,
              generation = view.archive->run_generation](kelv::AsyncApp& app) -> kelv::Task<void> {
          co_await app.timer(rest);
          weak.update(app.app(), [&](ExplorerView& view, ArchiveCx& cx) {
              if (view.archive->run_generation != generation || !view.archive->run || !view.archive->run->finishing)
                  return;
              finish_archive_run(view, cx);
          });
      }).detach();
}

void refresh_and_select(ExplorerView& view, core::ArchiveOutcome outcome, ArchiveCx& cx) {
    view.dispatch({core::ScreenCommand::OperationFinished{.select = std::move(outcome.select),
                                                          .folders = {std::move(outcome.refresh_folder)},
                                                          .removed = {}}},
                  cx);
}

std::string rendered_warnings(const core::ArchiveOutcome& outcome, core::UiLanguage language) {
    std::string text;
    for (const core::LocalizedMessage& warning : outcome.warnings) {
        if (!text.empty()) text += '\n';
        text += warning.render(language);
    }
    return text;
}

void clear_sheet_busy(ExplorerView& view) {
    if (!view.archive->sheet) return;
    view.archive->sheet->busy = false;
    view.archive->sheet->error.reset();
}

void finish_queued_job(ExplorerView& view, const ArchiveJob& job, std::uint64_t generation,
                       std::expected<core::ArchiveOutcome, core::ArchiveError> result, ArchiveCx& cx) {
    if (generation != view.archive->run_generation) {
        // Its run ended (cancelled) meanwhile: only its output is shown.
        if (result) {
            refresh_and_select(view, std::move(*result), cx);
        } else {
            view.dispatch({core::ScreenCommand::Refresh{}}, cx);
        }
        return;
    }
    if (result) {
        view.archive->log.record_outcome(std::move(*result));
    } else if (is_password_error(result.error())) {
        // The log keeps its queue and current archive for the retry.
        view.archive->run.reset();
        ask_archive_password(view, {ArchivePasswordRetry::Task{job.task, true}},
                             result.error().kind == core::ArchiveError::Kind::WrongPassword, cx);
        return;
    } else if (result.error().kind == core::ArchiveError::Kind::Cancelled) {
        view.archive->log.clear();
    } else {
        view.archive->log.record_failure(std::move(result.error()));
    }
    continue_archive_queue(view, cx);
}

} // namespace

bool is_password_error(const core::ArchiveError& error) {
    return error.kind == core::ArchiveError::Kind::PasswordRequired ||
           error.kind == core::ArchiveError::Kind::WrongPassword;
}

ArchiveProgressValue ArchiveJobProgress::read() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void ArchiveJobProgress::report(const core::ProgressReport& report) {
    std::lock_guard lock(mutex_);
    value_.current = report.name;
    value_.done = report.done;
    value_.total = report.total;
}

double archive_progress_fraction(const ArchiveProgressValue& progress, bool finished) {
    if (finished) return 1.0;
    if (!progress.current || progress.total == 0) return 0.0;
    return std::min(1.0, static_cast<double>(progress.done) / static_cast<double>(progress.total));
}

std::string archive_progress_percent(double fraction) {
    return std::to_string(std::lround(fraction * 100.0)) + "%";
}

std::string archive_progress_title(core::UiLanguage language, const std::optional<std::string>& item) {
    if (!item || item->empty()) return std::string(core::ui_text(language, core::text::preparing));
    return base::utf8_lossy(core::path_file_name(*item)); // a member's bytes, shown repaired
}

bool start_archive_job(ExplorerView& view, core::ArchiveTask task, ArchiveFollowUp follow_up, ArchiveCx& cx) {
    if (!view.archive->archive_jobs.empty()) {
        // The menus offer no archive command while a job runs; a request
        // that comes anyway learns why nothing starts.
        const std::string running = core::archive_task_title(view.archive->archive_jobs.front().task, view.language());
        show_notice(view,
                    core::fill_placeholders(core::ui_text(view.language(), core::text::archive_task_still_running),
                                            {{"name", running}}),
                    cx);
        return false;
    }
    run_archive_job(view, std::move(task), std::move(follow_up), std::make_shared<std::atomic<bool>>(false),
                    std::make_shared<ArchiveJobProgress>(), cx);
    return true;
}

void begin_archive_job(ExplorerView& view, core::ArchiveTask task, ArchiveCx& cx) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto progress = std::make_shared<ArchiveJobProgress>();
    // A run of several archives counts its time from its first job.
    const kelv::Instant started = view.archive->run ? view.archive->run->started : cx.app().foreground_executor().now();
    view.archive->run =
        ArchiveRun{.task = task, .started = started, .cancel = cancel, .progress = progress, .finishing = false};
    if (!view.sheet || !view.sheet->is<sheet::ArchiveProgress>()) {
        drop_sheet_fields(view, cx);
        open_sheet(view, Sheet{sheet::ArchiveProgress{}}, cx);
    }
    run_archive_job(view, std::move(task), {ArchiveFollowUp::QueuedRun{view.archive->run_generation}},
                    std::move(cancel), std::move(progress), cx);
}

void open_archive_file(ExplorerView& view, const std::string& path, ArchiveCx& cx) {
    core::ArchiveLog& log = view.archive->log;
    if (log.current == path || std::ranges::find(log.queue, path) != log.queue.end()) return;
    log.queue.push_back(path);
    ++log.total;
    if (!log.current) continue_archive_queue(view, cx);
}

void continue_archive_queue(ExplorerView& view, ArchiveCx& cx) {
    core::ArchiveLog& log = view.archive->log;
    if (!log.current) {
        while (!log.queue.empty()) {
            log.start_next();
            if (log.current && !log.current->empty()) {
                begin_archive_job(
                    view, {core::ArchiveTask::ExtractHere{.archive = *log.current, .password = std::nullopt}}, cx);
                return;
            }
            log.current.reset();
        }
    }
    if (!view.archive->run) {
        finish_archive_run(view, cx);
        return;
    }
    view.archive->run->finishing = true;
    const kelv::Duration elapsed = cx.app().foreground_executor().now() - view.archive->run->started;
    if (elapsed < kelv::Duration::zero()) {
        cx.notify();
        wait_for_run_end(view, shortest_run, cx);
    } else if (elapsed < shortest_run) {
        cx.notify();
        wait_for_run_end(view, shortest_run - elapsed, cx);
    } else {
        finish_archive_run(view, cx);
    }
}

void finish_archive_run(ExplorerView& view, ArchiveCx& cx) {
    view.archive->run.reset();
    ++view.archive->run_generation;
    core::ArchiveReport report = view.archive->log.take_report(view.language());
    if (view.sheet && view.sheet->is<sheet::ArchiveProgress>()) close_sheet(view, cx);
    if (report.produced.empty()) {
        view.dispatch({core::ScreenCommand::Refresh{}}, cx);
    } else {
        view.search_state.reset();
        cx.notify();
        const std::optional<std::string> folder = view.focused_folder();
        const core::RevealTarget target = core::pick_reveal_target(folder, report.produced);
        if (target.kind == core::RevealTarget::InThisFolder) {
            view.dispatch({core::ScreenCommand::OperationFinished{.select = std::move(report.produced),
                                                                  .folders = std::move(report.refresh),
                                                                  .removed = {}}},
                          cx);
        } else {
            view.dispatch({core::ScreenCommand::RevealPath{report.produced.front()}}, cx);
        }
    }
    if (report.alert) present_message(view, std::move(report.alert->title), std::move(report.alert->text), cx);
}

void finish_archive_job(ExplorerView& view, std::uint64_t id,
                        std::expected<core::ArchiveOutcome, core::ArchiveError> result, ArchiveCx& cx) {
    const auto listed = std::ranges::find(view.archive->archive_jobs, id, &ArchiveJob::id);
    if (listed == view.archive->archive_jobs.end()) return;
    const ArchiveJob job = std::move(*listed);
    view.archive->archive_jobs.erase(listed);

    if (const auto* queued = std::get_if<ArchiveFollowUp::QueuedRun>(&job.follow_up.value)) {
        finish_queued_job(view, job, queued->generation, std::move(result), cx);
        cx.notify();
        return;
    }
    const core::UiLanguage language = view.language();
    const auto* preview = std::get_if<ArchiveFollowUp::Preview>(&job.follow_up.value);
    if (preview != nullptr && result) {
        view.archive->temporary_paths.push_back(preview->folder);
        clear_sheet_busy(view);
        if (!result->select.empty() && view.services.open_item) {
            // What the opener says later is said in the archive's sheet while it is open.
            const auto later = [](ExplorerView& view, std::string detail, ExplorerView::Cx& cx) {
                if (view.archive->sheet) {
                    fail_archive_sheet(view, std::move(detail));
                    cx.notify();
                    return;
                }
                show_message(view, std::string(core::ui_text(view.language(), core::text::cannot_open)),
                             std::move(detail), cx);
            };
            if (auto opened = open_with_desktop(view, result->select.front(), later, cx); !opened)
                fail_archive_sheet(view, core::error_text(language, opened.error()));
        }
        cx.notify();
        return;
    }
    if (preview != nullptr) remove_temporary_folder(preview->folder, cx);
    if (result) {
        clear_sheet_busy(view);
        const std::string warnings = rendered_warnings(*result, language);
        refresh_and_select(view, std::move(*result), cx);
        if (!warnings.empty()) {
            show_message(view, std::string(core::ui_text(language, core::text::items_skipped)), warnings, cx);
        }
    } else if (result.error().kind == core::ArchiveError::Kind::Cancelled) {
        clear_sheet_busy(view);
        view.dispatch({core::ScreenCommand::Refresh{}}, cx);
    } else if (is_password_error(result.error())) {
        const bool wrong = result.error().kind == core::ArchiveError::Kind::WrongPassword;
        clear_sheet_busy(view);
        ArchivePasswordRetry retry{ArchivePasswordRetry::Task{job.task, false}};
        const auto* entry = std::get_if<core::ArchiveTask::ExtractEntry>(&job.task.task);
        if (entry != nullptr && view.archive->sheet)
            retry = {ArchivePasswordRetry::Entry{entry->entry, preview != nullptr}};
        ask_archive_password(view, std::move(retry), wrong, cx);
    } else if (view.archive->sheet) {
        fail_archive_sheet(view, result.error().message(language));
    } else {
        show_message(view, job.task.failure_title(language), result.error().message(language), cx);
    }
    cx.notify();
}

void drop_sheet_fields(ExplorerView& view, ArchiveCx& cx) {
    for (std::optional<kelv::TextInputHandle>& input : view.sheets->sheet_inputs)
        input.reset();
    if (kelv::Window* window = view.window_id ? cx.app().window(*view.window_id) : nullptr)
        view.focus_handle.focus(*window);
}

void archive_sheet_closed(ExplorerView& view, ArchiveCx& cx) {
    for (std::string& folder : std::exchange(view.archive->temporary_paths, {}))
        remove_temporary_folder(std::move(folder), cx);
    if (!view.archive->sheet) return;
    view.archive->sheet.reset();
    for (const ArchiveJob& job : view.archive->archive_jobs) {
        if (job.started_from_busy_sheet) job.cancel->store(true);
    }
}

void remove_temporary_folder(std::string folder, ArchiveCx& cx) {
    cx.app()
        .background_executor()
        .spawn([folder = std::move(folder)] { platform::remove_preview_folder(folder); })
        .detach();
}

void ask_archive_password(ExplorerView& view, ArchivePasswordRetry retry, bool wrong_password, ArchiveCx& cx) {
    open_sheet(view, Sheet{sheet::ArchivePassword{.retry = std::move(retry), .wrong_password = wrong_password}}, cx);
}

} // namespace vorna::ui

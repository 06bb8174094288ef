// The view's background work: listings, Undo, file operations, copies and
// moves with the look for their taken names, and the recovery of transfers an earlier run left unfinished. Each
// task copies what it needs, runs one closure on the background executor and
// comes back through the view's weak handle; a closed window drops the
// result (what the work changed on disk stays changed).
#include <cstdio>

#include <fmt/format.h>

#include "core/path/path.h"
#include "core/screen/listing_landing.h"
#include "core/screen/load_listing.h"
#include "core/stores/labels_after_transfer.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/transfer/recovery_run.h"
#include "core/transfers/drop_plan.h"
#include "core/transfers/transfer_prechecks.h"
#include "core/transfers/transfer_runner.h"
#include "platform/app_env/instance_log.h"
#include "platform/core_os/item_status.h"
#include "platform/trash/trash_folders.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"
#include "ui/explorer/dispatch.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/messages.h"
#include "ui/explorer/transfer_worker.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {

namespace {

// A listing map above this size is emptied before the next listing fills it.
constexpr std::size_t listing_tags_limit = 50'000;

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

core::TextId failure_title(core::OperationKind kind) {
    switch (kind) {
    case core::OperationKind::Copy:
        return 234;
    case core::OperationKind::Move:
        return 235;
    case core::OperationKind::Duplicate:
        return 233;
    case core::OperationKind::BatchRename:
        return 232;
    case core::OperationKind::Trash:
    case core::OperationKind::CheckedTrash:
        return 231;
    }
    return 230;
}

// The message for a finished operation's failed items and items needing
// attention: one line per item, at most six, then how many more.
std::optional<QueuedMessage> failure_report(const core::TransferOutcome& outcome, core::OperationKind kind,
                                            core::UiLanguage language) {
    std::vector<std::pair<std::string, core::TransferIssue>> report = outcome.failures;
    report.insert(report.end(), outcome.notices.begin(), outcome.notices.end());
    if (report.empty()) return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < report.size() && i < listed_failure_lines; ++i) {
        lines.push_back(
            core::name_and_detail(language, core::path_file_name(report[i].first), report[i].second.render(language)));
    }
    lines.resize(report.size()); // the rest are only counted
    const core::TextId title = outcome.failures.empty() ? core::text::finished_with_attention : failure_title(kind);
    return QueuedMessage{std::string(core::ui_text(language, title)), listed_failures(lines, language)};
}

// What an Undo reports, and whether the listing reloads afterwards.
struct UndoReport {
    std::optional<QueuedMessage> message;
    bool refresh = false;
};

UndoReport undo_report(const core::UndoResult& result, core::UiLanguage language) {
    if (std::holds_alternative<core::NothingToUndo>(result)) return {};
    if (const auto* issue = std::get_if<core::TransferIssue>(&result)) {
        return {
            QueuedMessage{std::string(core::ui_text(language, core::text::could_not_undo)), issue->render(language)},
            false};
    }
    const auto& outcome = std::get<core::UndoOutcome>(result);
    const std::string notes = join_lines(outcome.warnings);
    if (outcome.left > 0) {
        const std::string restored = std::to_string(outcome.done);
        const std::string remaining = std::to_string(outcome.left);
        std::string detail = core::fill_text(language, core::text::undo_counts,
                                                     {{"restored", restored}, {"remaining", remaining}});
        if (!notes.empty()) detail += "\n" + notes;
        return {QueuedMessage{std::string(core::ui_text(language, core::text::undo_partly_failed)), std::move(detail)},
                true};
    }
    if (!notes.empty())
        return {QueuedMessage{std::string(core::ui_text(language, core::text::undone_with_attention)), notes}, true};
    return {std::nullopt, true};
}

// A failure of work whose window has closed still reaches the user: in the
// first explorer window still open, or, with none, on standard error.
void report_in_another_window(kelv::App& app, SharedHub& hub, const QueuedMessage& message) {
    for (const kelv::WeakEntity<ExplorerView>& view : hub.live_views()) {
        if (view.update(app, [&](ExplorerView& other, ExplorerView::Cx& cx) {
                present_message(other, message.title, message.detail, cx);
            })) {
            return;
        }
    }
    std::fprintf(stderr, "%s: %s\n", message.title.c_str(), message.detail.c_str());
}

// What a listing task brings back: the command, and for a listing made
// ahead the window's tags with its own taken in, merged from `tags_base`.
struct ListingArrival {
    core::ScreenCommand command;
    std::shared_ptr<const core::TagsByPathKey> tags_base;
    std::shared_ptr<const core::TagsByPathKey> tags;
};

const std::vector<core::Entry>& listed_entries(const core::ScreenCommand::ListingLoaded& loaded) {
    return loaded.built ? loaded.built->view.entries() : loaded.entries;
}

// The window's tags of listed items with a listing's taken in: its items
// lose the tags they had and take those it read. A listing element being
// drawn may still hold the old map, so the result is a new one.
std::shared_ptr<const core::TagsByPathKey> merged_listing_tags(std::shared_ptr<const core::TagsByPathKey> base,
                                                               const core::ScreenCommand::ListingLoaded& loaded) {
    if (base->empty() && loaded.tags.empty()) return base;
    auto tags = std::make_shared<core::TagsByPathKey>(base->size() > listing_tags_limit ? core::TagsByPathKey{} : *base);
    if (!tags->empty()) {
        for (const core::Entry& entry : listed_entries(loaded))
            tags->erase(core::path_key(entry.path));
    }
    for (const auto& [key, names] : loaded.tags)
        tags->insert_or_assign(key, names);
    return tags;
}

// Ends the last hold on a large value on a background thread, not the
// window's; a listing of `count` entries gives its pages back then.
template <typename T>
void free_in_background(kelv::BackgroundExecutor& background, T value, std::size_t count = 0) {
    background
        .spawn([value = std::move(value), count]() mutable {
            value = T{};
            core::return_freed_listing_memory(count);
        })
        .detach();
}

// Whether the listed place is a folder whose items a trash keeps. It is
// asked once per listing, here beside the reading, since the answer may
// read the mount table.
bool keeps_trash_items(const core::ScreenEffect& effect) {
    const auto* load = std::get_if<core::ScreenEffect::LoadListing>(&effect.value);
    const auto* folder = load != nullptr ? std::get_if<core::Location::Folder>(&load->location.place) : nullptr;
    return folder != nullptr && platform::within_trash_folder(folder->path);
}

void land_listing(ExplorerView& view, ListingArrival arrival, ExplorerView::Cx& cx) {
    std::shared_ptr<core::BuiltListing> built;
    if (const auto* loaded = std::get_if<core::ScreenCommand::ListingLoaded>(&arrival.command.value)) {
        // Merged ahead from the map of the time the listing was asked for;
        // merged here when another listing has changed the map since.
        view.effects->listing_tags = arrival.tags && arrival.tags_base == view.effects->listing_tags
                                         ? std::move(arrival.tags)
                                         : merged_listing_tags(view.effects->listing_tags, *loaded);
        built = loaded->built;
    }
    // A listing that brings the focused tab the item it was to select (a
    // reveal, the folder a step up or back left) scrolls that row into view.
    const std::uint64_t focused = view.screen.focused_tab_id();
    const auto pending = [&] {
        const auto found = view.screen.views.find(focused);
        return found != view.screen.views.end() && !found->second.pending_selection.empty();
    };
    const bool selects = pending();
    view.dispatch(std::move(arrival.command), cx);
    if (selects && !pending()) scroll_to_cursor_row(view, cx);
    // It now holds the rows the listing replaced.
    if (built) {
        const std::size_t replaced = built->view.entries().size();
        free_in_background(cx.app().background_executor(), std::move(built), replaced);
    }
}

} // namespace

void start_listing_task(ExplorerView& view, core::ScreenEffect effect, ExplorerView::Cx& cx) {
    // The settings the rows will be shown with, as they are when the listing is asked for.
    std::optional<core::ListingShape> shape;
    // A reload's selection, to be matched to the new rows where they are made.
    std::shared_ptr<core::View::SelectionImage> selection;
    if (const auto* load = std::get_if<core::ScreenEffect::LoadListing>(&effect.value)) {
        shape = view.screen.listing_shape(load->tab_id);
        selection = view.screen.listing_selection_image(load->tab_id);
    }
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, sources = view.os_sources, language = view.language(),
              effect = std::move(effect), shape = std::move(shape), selection = std::move(selection),
              tags_base = view.effects->listing_tags](kelv::AsyncApp& app) -> kelv::Task<void> {
          // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
          kelv::Task<std::optional<ListingArrival>> result_job =
              app.background().spawn([fs, sources, language, effect, shape, selection, tags_base] {
                  std::optional<core::ScreenCommand> result = core::run_os_listing_effect(language, *fs, sources, effect);
                  std::optional<ListingArrival> arrival;
                  if (result) arrival.emplace(ListingArrival{.command = std::move(*result)});
                  auto* loaded = arrival ? std::get_if<core::ScreenCommand::ListingLoaded>(&arrival->command.value)
                                         : nullptr;
                  if (loaded != nullptr) loaded->trash_storage = keeps_trash_items(effect);
                  if (loaded != nullptr && shape) {
                      arrival->tags_base = tags_base;
                      arrival->tags = merged_listing_tags(tags_base, *loaded);
                      loaded->built = core::build_listing(*shape, std::move(loaded->entries), loaded->tags,
                                                          selection.get(), std::move(loaded->title_keys));
                      loaded->entries.clear();
                  }
                  // The image holds the rows it was noted from: let go here,
                  // never where the window would wait for it.
                  if (selection) *selection = {};
                  // The temporaries of reading and ordering are freed by now.
                  if (loaded != nullptr) core::return_freed_listing_memory(listed_entries(*loaded).size());
                  return arrival;
              });
          std::optional<ListingArrival> arrival = co_await result_job;
          if (!arrival) co_return;
          const bool landed = weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              land_listing(view, std::move(*arrival), cx);
          });
          if (!landed) {
              const auto* loaded = std::get_if<core::ScreenCommand::ListingLoaded>(&arrival->command.value);
              const std::size_t count = loaded != nullptr ? listed_entries(*loaded).size() : 0;
              free_in_background(app.background(), std::move(arrival), count);
          }
      }).detach();
}

void on_listing(ExplorerView& view, core::ScreenCommand result, ExplorerView::Cx& cx) {
    land_listing(view, ListingArrival{.command = std::move(result)}, cx);
}

void start_undo_task(ExplorerView& view, ExplorerView::Cx& cx) {
    auto work = std::make_shared<FileWorkGuard>();
    cx.spawn([weak = cx.weak_entity(), hub = view.hub, work, tags = view.services.tags,
              language = view.language()](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::UndoResult> result_job = app.background().spawn([hub, work, tags] {
              core::UndoResult undone = hub->transfers->undo();
              if (const auto* outcome = std::get_if<core::UndoOutcome>(&undone)) {
                  core::LabelCarry carry;
                  for (const auto& [from, to] : outcome->moved) carry.moves.push_back({from, to});
                  core::carry_labels(carry, tags.get(), &folder_color_store());
              }
              work->release();
              return undone;
          });
          core::UndoResult result = co_await result_job;
          const UndoReport report = undo_report(result, language);
          std::optional<std::uint64_t> own;
          const bool shown = weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              own = view.view_id;
              if (report.message) show_message(view, report.message->title, report.message->detail, cx);
              if (report.refresh) view.dispatch({core::ScreenCommand::Refresh{}}, cx);
          });
          if (!shown && report.message) report_in_another_window(app.app(), *hub, *report.message);
          // The other windows list again what the undo changed where they show it.
          if (const auto* outcome = std::get_if<core::UndoOutcome>(&result))
              tell_windows_folders_changed(app.app(), *hub, outcome->folders, own);
      }).detach();
}

void start_file_operation_task(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx) {
    auto work = std::make_shared<FileWorkGuard>();
    std::vector<std::string> folders = core::refresh_folders_for(operation);
    const core::OperationKind kind = operation.kind;
    cx.spawn([weak = cx.weak_entity(), hub = view.hub, work, kind, language = view.language(),
              folders = std::move(folders), tags = view.services.tags,
              operation = std::move(operation)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<core::TransferOutcome> outcome_job = app.background().spawn([hub, work, tags, operation] {
              core::TransferOutcome done = hub->transfers->run_job(core::TransferJob{.operation = operation});
              core::carry_labels(core::label_carry_of(done), tags.get(), &folder_color_store());
              work->release();
              return done;
          });
          core::TransferOutcome outcome = co_await outcome_job;
          const bool shown = weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (view.effects->running_operations > 0) --view.effects->running_operations;
              apply_operation_outcome(view, outcome, kind, folders, cx);
          });
          if (!shown) {
              if (auto message = failure_report(outcome, kind, language))
                  report_in_another_window(app.app(), *hub, *message);
              // Its window closed meanwhile: the others still list what it changed.
              tell_windows_folders_changed(app.app(), *hub, std::move(folders), std::nullopt);
          }
      }).detach();
}

namespace {

// What the background step of one row hands back to the worker.
struct JobStep {
    core::TransferOutcome outcome;
    std::vector<std::string> completed; // a move's items that neither failed nor were skipped
    std::vector<std::string> covered;   // the batch items the move carried away
};

// A row whose checked destination is no longer that folder inside its root
// fails whole, before anything is written; an empty outcome lets it run.
core::TransferOutcome destination_changed(const TransferBatch* batch, const core::TransferJob& job) {
    core::TransferOutcome outcome;
    if (batch == nullptr || !batch->checked_destination || platform::folder_unchanged(*batch->checked_destination))
        return outcome;
    outcome.job_id = job.id;
    outcome.job_class = core::operation_class(job.operation.kind);
    const core::TransferIssue changed = core::issue(core::transfer_issue::Text{
        fmt::format("{}은(는) 대기열에 넣은 뒤 바뀌었거나 시나리오 폴더 밖입니다", job.operation.destination)});
    for (const std::string& item : job.operation.items)
        outcome.failures.emplace_back(item, changed);
    return outcome;
}

// The process's one transfer worker: starts rows one at a time until none
// can start (none left, paused, or a row waits for a conflict choice). Only
// the job runs off the main thread.
kelv::Task<void> run_transfer_worker(std::shared_ptr<SharedHub> hub, kelv::AsyncApp app) {
    for (;;) {
        // It looks at the destination, which may be a share that answers slowly or not at all.
        kelv::Task<std::optional<core::TransferHub::StartedRow>> next_job =
            app.background().spawn([hub] { return hub->transfers->start_next(); });
        std::optional<core::TransferHub::StartedRow> started = co_await next_job;
        if (!started) {
            hub->worker_running = false;
            // A row the look did not see (the queue went on, or a row came,
            // while it ran) found this worker still running: it starts here.
            const core::RowsSnapshot now = hub->transfers->snapshot();
            const auto in = [&](core::RowState state) {
                return std::ranges::any_of(now.rows, [&](const core::TransferRow& row) { return row.state == state; });
            };
            if (!now.paused && !in(core::RowState::Running) && !in(core::RowState::Waiting) &&
                in(core::RowState::Queued) && !hub->worker_running.exchange(true))
                continue;
            hub->prune_batches();
            hub->notify_views(app.app());
            co_return;
        }
        auto work = std::make_shared<FileWorkGuard>();
        hub->prune_batches();
        hub->notify_views(app.app());
        std::shared_ptr<TransferBatch> batch;
        {
            std::lock_guard lock(hub->batch_mutex);
            if (auto found = hub->batches.find(started->row_id); found != hub->batches.end()) batch = found->second;
        }
        kelv::Task<JobStep> step_job = app.background().spawn([hub, work, batch, job = started->job] {
            JobStep step{.outcome = destination_changed(batch.get(), job), .completed = {}, .covered = {}};
            if (step.outcome.failures.empty()) {
                step.outcome = hub->transfers->run_started(job);
                core::carry_labels(core::label_carry_of(step.outcome), batch ? batch->tags.get() : nullptr,
                                   &folder_color_store());
            }
            if (job.operation.kind == core::OperationKind::Move) {
                step.completed = core::transferred_items(job.operation, step.outcome);
                if (batch) step.covered = covered_paths(*batch, job, step.completed);
            }
            work->release();
            return step;
        });
        JobStep step = co_await step_job;
        std::vector<std::string> folders = core::refresh_folders_for(started->job.operation);

        {
            std::lock_guard lock(hub->batch_mutex);
            if (auto found = hub->batches.find(started->row_id); found != hub->batches.end()) {
                batch = std::move(found->second);
                hub->batches.erase(found);
            } else {
                batch.reset();
            }
        }
        hub->transfers->finish_started(started->row_id, step.outcome);
        if (batch) {
            if (batch->cut_entry) {
                hub->with_ledger([&](CutPasteLedger& ledger) { ledger.record_moved(*batch->cut_entry, step.covered); });
            }
            hub->job_done(*batch);
            const core::OperationKind kind = batch->kind;
            const bool shown = batch->origin.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                apply_operation_outcome(view, step.outcome, kind, folders, cx);
            });
            if (!shown) {
                if (auto message = failure_report(step.outcome, kind, batch->language)) {
                    report_in_another_window(app.app(), *hub, *message);
                }
                // The window that queued it closed meanwhile: the others still list what it changed.
                tell_windows_folders_changed(app.app(), *hub, std::move(folders), std::nullopt);
            }
        }
        hub->notify_views(app.app());
    }
}

} // namespace

void SharedHub::ensure_worker(kelv::App& app) {
    if (worker_running.exchange(true)) return;
    // A running copy that halts at a pause, or moves on, redraws the windows:
    // the Transfer Queue says Paused only once nothing moves.
    transfers->on_halt_change([main = app.foreground_executor(), app = &app,
                               weak = std::weak_ptr<SharedHub>(shared_from_this())] {
        main.post([app, weak] {
            if (auto hub = weak.lock()) hub->notify_views(*app);
        });
    });
    app.foreground_executor().spawn(run_transfer_worker(shared_from_this(), kelv::AsyncApp(app))).detach();
}

void start_conflict_check(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx) {
    ++view.effects->conflict_checks_started;
    // A pasted cut's entry (registered for this command) is this check's
    // until it ends: a second paste meanwhile neither drops nor takes it.
    std::optional<std::uint64_t> held;
    if (operation.kind == core::OperationKind::Move)
        held = view.hub->with_ledger([&](CutPasteLedger& ledger) { return ledger.hold_for_check(view.view_id); });
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, hub = view.hub, held,
              operation = std::move(operation)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          // The question shows the first clash's two items: they are read here too.
          kelv::Task<sheet::NameConflict> checking =
              app.background().spawn([fs, items = operation.items, destination = operation.destination] {
                  sheet::NameConflict conflict{.names = core::clashing_items(*fs, items, destination)};
                  if (!conflict.names.empty()) {
                      const std::string& first = conflict.names.front();
                      conflict.existing =
                          platform::followed_item_status(core::join_path(destination, core::path_file_name(first)));
                      conflict.incoming = platform::followed_item_status(first);
                  }
                  return conflict;
              });
          sheet::NameConflict conflict = co_await checking;
          // The question, or the move, takes the entry over from here: the
          // question by its number, the move's next check still holding it.
          bool asked = false;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              ++view.effects->conflict_checks_ended;
              if (!conflict.names.empty()) {
                  if (held) hub->with_ledger([&](CutPasteLedger& ledger) { ledger.release_entry(*held); });
                  conflict.operation = std::move(operation);
                  conflict.cut_entry = held;
                  open_sheet(view, Sheet{std::move(conflict)}, cx);
                  asked = true;
                  return;
              }
              run_file_operation(view, std::move(operation), cx, held);
          });
          // A pasted cut's ledger entry stays while its question is open (the
          // question removes it) or the next check holds it; otherwise its
          // move has claimed it by now, or nothing will.
          if (!asked && held) {
              hub->with_ledger([&](CutPasteLedger& ledger) {
                  std::erase_if(ledger.pending, [&](const PendingCut& entry) {
                      return entry.number == *held && !entry.claimed && !entry.checking;
                  });
              });
          }
      }).detach();
}

void start_trash_check(ExplorerView& view, core::FileOperation operation, std::optional<std::uint64_t> held,
                       ExplorerView::Cx& cx) {
    // Counted with the conflict checks: a paste has landed once its answer has.
    ++view.effects->conflict_checks_started;
    // A pasted cut's entry (handed on, already held) is this check's until
    // it ends, as for the conflict check; never another paste's.
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, trash = view.services.trash, hub = view.hub, held,
              operation = std::move(operation)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::size_t> checking =
              app.background().spawn([fs, trash, items = operation.items, destination = operation.destination] {
                  return core::originals_without_trash(*fs, *trash, items, destination).size();
              });
          const std::size_t without_trash = co_await checking;
          bool asked = false;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (held) hub->with_ledger([&](CutPasteLedger& ledger) { ledger.release_entry(*held); });
              ++view.effects->conflict_checks_ended;
              if (without_trash == 0) {
                  queue_transfer(view, std::move(operation), cx);
                  return;
              }
              open_sheet(view, Sheet{sheet::MoveWithoutTrash{std::move(operation), without_trash}}, cx);
              asked = true;
          });
          // The question holds the entry while it is open (and removes it when
          // cancelled); otherwise the move has claimed it, or nothing will.
          if (!asked && held) {
              hub->with_ledger([&](CutPasteLedger& ledger) {
                  std::erase_if(ledger.pending, [&](const PendingCut& entry) {
                      return entry.number == *held && !entry.claimed && !entry.checking;
                  });
              });
          }
      }).detach();
}

void apply_operation_outcome(ExplorerView& view, const std::optional<core::TransferOutcome>& outcome,
                             core::OperationKind kind, std::vector<std::string> folders, ExplorerView::Cx& cx) {
    if (!outcome) return;
    if (outcome->no_trash.empty()) {
        if (auto message = failure_report(*outcome, kind, view.language()))
            present_message(view, message->title, message->detail, cx);
    } else {
        // What the Trash could not take for want of one on its volume is
        // offered for deletion in place, behind the usual confirmation.
        std::vector<std::string> offered;
        for (const core::NoTrashItem& item : outcome->no_trash) offered.push_back(item.path);
        core::TransferOutcome others = *outcome;
        std::erase_if(others.failures, [&](const auto& failure) {
            return std::ranges::find(offered, failure.first) != offered.end();
        });
        if (auto message = failure_report(others, kind, view.language()))
            present_message(view, message->title, message->detail, cx);
        open_sheet(view, Sheet{sheet::DeletePermanently{std::move(offered), outcome->no_trash}}, cx);
    }
    const bool trash = kind == core::OperationKind::Trash || kind == core::OperationKind::CheckedTrash;
    std::vector<std::string> removed;
    for (const auto& [from, to] : outcome->moved)
        removed.push_back(from);
    // Moved items are no longer where the shelf says.
    if (kind == core::OperationKind::Move && !removed.empty() && !view.shelf_files.empty()) {
        change_shelf(view, [&](std::vector<std::string>& files) { core::remove_paths_by_key(files, removed); });
    }
    view.dispatch({core::ScreenCommand::OperationFinished{trash ? std::vector<std::string>{} : outcome->created,
                                                          std::move(folders), std::move(removed)}},
                  cx);
}

void start_recovery_task(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.services.data_folder) return;
    std::string folder = core::transfer_recovery_folder(view.services.data_folder->string());
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs,
              folder = std::move(folder)](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::RecoveryReport> report_job = app.background().spawn([fs, folder] {
              const core::JournalStore store(folder);
              return core::recover_interrupted_transfers(*fs, store, core::AllowAllPaths{});
          });
          core::RecoveryReport report = co_await report_job;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              std::optional<std::string> text = core::recovery_report_text(report, view.language());
              const std::string checked = fmt::format("transfer recovery checked: {} finished, {} held",
                                                      report.finished.size(),
                                                      report.held_count());
              view.effects->recovery_summary = std::move(report);
              if (text) {
                  present_message(view,
                                  std::string(core::ui_text(view.language(), core::text::interrupted_transfers_found)),
                                  std::move(*text), cx);
                  // The finished items show in the folder they were finished in.
                  view.dispatch({core::ScreenCommand::Refresh{}}, cx);
              }
              // Once the window has what came of the check: a silent one
              // shows only here.
              platform::instance_log(checked);
          });
      }).detach();
}

} // namespace vorna::ui

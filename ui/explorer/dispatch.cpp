// The one road from a user action to the window's reducer. A paste first
// brings the window's clipboard in line with the system's file clipboard,
// so that it pastes what was last copied or cut in any program, and keeps
// the shared cut-and-paste ledger up to date. The system clipboard is read
// off the main thread, once the copies made before the paste are written,
// and given up on after two seconds: a clipboard tool that hangs never
// freezes the window. Whether the pasted items are still there is looked at
// off the window's thread too.
#include <chrono>
#include <stop_token>
#include <thread>

#include "base/ascii.h"
#include "base/thread_name.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/transfers/transfer_prechecks.h"
#include "kelv/executor/channel.h"
#include "platform/desktop/file_clipboard.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/dispatch.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

using ClipboardRead = std::expected<core::FileClipboardContent, core::FileClipboardError>;

constexpr auto clipboard_read_limit = std::chrono::seconds(2);

using base::ascii_lower;

bool is_paste(const core::ScreenCommand& command) {
    if (std::holds_alternative<core::ScreenCommand::Paste>(command.value)) return true;
    const auto* key = std::get_if<core::ScreenCommand::KeyPressed>(&command.value);
    if (key == nullptr || !key->control || key->alt) return false;
    const auto* c = std::get_if<char32_t>(&key->key);
    return c != nullptr && ascii_lower(*c) == U'v';
}

// The paths of a clipboard read, none when it gave no files.
std::vector<std::string> read_paths(const std::optional<ClipboardRead>& read) {
    if (!read || !read->has_value() || !(*read)->files.has_value() || !*(*read)->files) return {};
    return (*(*read)->files)->paths;
}

} // namespace

void update_other_windows(kelv::App& app, SharedHub& hub, std::optional<std::uint64_t> except,
                          std::function<void(ExplorerView&, ExplorerView::Cx&)> change) {
    std::vector<kelv::WeakEntity<ExplorerView>> others;
    {
        std::lock_guard lock(hub.registry_mutex);
        for (const RegisteredView& registered : hub.registry) {
            if (registered.view_id != except) others.push_back(registered.view);
        }
    }
    if (others.empty()) return;
    // After this request: no window is changed from within another's update.
    app.foreground_executor().post([app = &app, others = std::move(others), change = std::move(change)] {
        for (const kelv::WeakEntity<ExplorerView>& other : others) other.update(*app, change);
    });
}

void tell_windows_folders_changed(kelv::App& app, SharedHub& hub, std::vector<std::string> folders,
                                  std::optional<std::uint64_t> except) {
    if (folders.empty()) return;
    update_other_windows(app, hub, except, [folders = std::move(folders)](ExplorerView& v, ExplorerView::Cx& cx) {
        v.dispatch({core::ScreenCommand::FoldersChanged{folders}}, cx);
    });
}

void ExplorerView::dispatch(core::ScreenCommand command, Cx& cx) {
    if (const auto* finished = std::get_if<core::ScreenCommand::OperationFinished>(&command.value);
        finished != nullptr && !finished->folders.empty()) {
        // Its own tabs reload with the operation's end.
        tell_windows_folders_changed(cx.app(), *hub, finished->folders, view_id);
    }
    if (!is_paste(command)) {
        run_reducer(*this, std::move(command), cx);
        return;
    }
    if (!services.file_clipboard) {
        finish_paste(
            *this, std::move(command),
            ClipboardRead(std::unexpected(core::FileClipboardError{core::FileClipboardError::Kind::Unsupported, {}})),
            {}, cx);
        return;
    }
    ++effects->pastes_waiting;
    // A paste sent elsewhere or turned into a move keeps that until its answer
    // arrives: the caller clears the field as soon as this returns.
    cx.spawn([weak = cx.weak_entity(), clipboard = services.file_clipboard, fs = services.fs,
              pending = effects->pending_operation, hub = hub, written_through = hub->clipboard_writes.latest(),
              command = std::move(command)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          // Whichever comes first: the clipboard's answer, or the end of the wait.
          auto [sender, receiver] = kelv::unbounded<std::optional<ClipboardRead>>();
          std::stop_source give_up;
          // A thread of its own: a clipboard tool that hangs holds only this
          // thread, never one of the shared background workers.
          std::thread([clipboard, sender, hub, written_through, stop = give_up.get_token()] {
              base::set_thread_name("vorna-clip-read");
              // What was copied before the paste is on the clipboard first.
              if (!hub->clipboard_writes.wait_written(written_through, stop)) return;
              sender.send(clipboard->read(stop));
          }).detach();
          kelv::Task<void> limit = app.foreground().spawn([app, sender]() mutable -> kelv::Task<void> {
              co_await app.timer(clipboard_read_limit);
              sender.send(std::nullopt);
          });
          std::optional<std::optional<ClipboardRead>> first = co_await receiver.recv();
          give_up.request_stop();
          limit.cancel();
          std::optional<ClipboardRead> answer = first ? std::move(*first) : std::nullopt;
          std::vector<std::string> present;
          if (std::vector<std::string> pasted = read_paths(answer); !pasted.empty()) {
              kelv::Task<std::vector<std::string>> looking = app.background().spawn(
                  [fs, pasted = std::move(pasted)]() mutable { return core::paths_leading_somewhere(*fs, std::move(pasted)); });
              present = co_await looking;
          }
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              --view.effects->pastes_waiting;
              view.effects->pending_operation = pending;
              finish_paste(view, std::move(command), std::move(answer), present, cx);
              view.effects->pending_operation.reset();
          });
      }).detach();
}

void finish_paste(ExplorerView& view, core::ScreenCommand command, std::optional<ClipboardRead> read,
                  const std::vector<std::string>& present, ExplorerView::Cx& cx) {
    const std::optional<core::ClipboardList> reducer_clipboard = view.screen.clipboard;
    auto set_clipboard = [&](std::vector<std::string> paths, bool cut) {
        (void)view.screen.update({core::ScreenCommand::SetClipboard{std::move(paths), cut}});
        view.screen.sync_views();
    };

    // A read that did not answer in time failed like any other read.
    if (!read) read = std::unexpected(core::FileClipboardError{core::FileClipboardError::Kind::Other, "timed out"});

    if (read->has_value()) {
        const std::optional<std::uint64_t> stamp = (*read)->stamp;
        view.hub->with_ledger([&](CutPasteLedger& ledger) {
            ledger.last_read_stamp = stamp;
            if (stamp && ledger.own_stamp && *ledger.own_stamp != *stamp) ledger.forget_consumed_and_own_stamp();
        });
    }
    const core::FileClipboardError* error = nullptr;
    if (!read->has_value()) {
        error = &read->error();
    } else if (!(*read)->files.has_value()) {
        error = &(*read)->files.error();
        // The clipboard offers files but their list does not read: the user
        // pasted something, so the window says why nothing comes.
        present_message(view, std::string(core::ui_text(view.language(), core::text::could_not_paste)),
                        std::string(core::ui_text(view.language(), core::text::clipboard_files_unreadable)), cx);
    }

    if (error != nullptr) {
        if (error->kind == core::FileClipboardError::Kind::Unsupported) {
            view.hub->with_ledger([](CutPasteLedger& ledger) { ledger.last_read_stamp.reset(); });
            if (view.effects->clipboard_from_system && reducer_clipboard) {
                view.effects->clipboard_from_system = false;
                set_clipboard({}, false);
            }
        } else if (reducer_clipboard) {
            return; // what the user last copied is unknown: paste nothing, change nothing
        }
    } else if (const std::optional<core::ClipboardList>& files = *(*read)->files; !files) {
        view.hub->with_ledger([](CutPasteLedger& ledger) { ledger.forget_consumed_and_own_stamp(); });
        if (reducer_clipboard && view.effects->clipboard_matches_system) {
            view.effects->clipboard_matches_system = false;
            view.effects->clipboard_from_system = false;
            set_clipboard({}, false);
        }
    } else {
        std::vector<std::string> consumed;
        if (!files->cut) {
            view.hub->with_ledger([](CutPasteLedger& ledger) { ledger.forget_consumed_and_own_stamp(); });
        } else {
            consumed = view.hub->with_ledger([&](CutPasteLedger& ledger) {
                std::vector<std::string> left_out = ledger.consumed;
                std::ranges::copy(ledger.taken_paths((*read)->stamp), std::back_inserter(left_out));
                return left_out;
            });
        }
        std::vector<std::string> fresh;
        for (const std::string& path : files->paths) {
            if (std::find(consumed.begin(), consumed.end(), path) == consumed.end()) fresh.push_back(path);
        }
        if (!files->paths.empty() && fresh.empty()) {
            // Every item of this cut was pasted once already.
            if (reducer_clipboard) {
                set_clipboard({}, false);
                view.effects->clipboard_from_system = false;
            }
        } else {
            std::erase_if(fresh, [&](const std::string& path) { return std::ranges::find(present, path) == present.end(); });
            if (fresh.empty()) {
                if (reducer_clipboard) {
                    set_clipboard({}, files->cut);
                    view.effects->clipboard_matches_system = false;
                    view.effects->clipboard_from_system = false;
                } else {
                    view.effects->clipboard_matches_system = false;
                }
            } else if (reducer_clipboard && reducer_clipboard->paths == fresh && reducer_clipboard->cut == files->cut) {
                view.effects->clipboard_matches_system = true;
            } else {
                set_clipboard(std::move(fresh), files->cut);
                view.effects->clipboard_matches_system = true;
                view.effects->clipboard_from_system = true;
            }
        }
    }

    // A cut about to be pasted is registered, so that the move it starts can
    // claim it and mark its paths consumed once they arrived.
    if (view.screen.clipboard && view.screen.clipboard->cut) {
        view.hub->with_ledger([&](CutPasteLedger& ledger) {
            ledger.remove_view_entries(view.view_id);
            ledger.pending.push_back(PendingCut{.stamp = ledger.last_read_stamp,
                                                .paths = view.screen.clipboard->paths,
                                                .number = ledger.counter++,
                                                .view_id = view.view_id});
        });
    }

    core::ScreenEffects effects = view.screen.update(std::move(command));
    view.screen.sync_views();
    const std::uint64_t checks_before = view.effects->conflict_checks_started;
    for (core::ScreenEffect& effect : effects) apply_effect(view, std::move(effect), cx);

    // While the paste's taken names are looked for, or the conflict question is
    // open, its entry stays: the look or the question removes it.
    if (view.effects->conflict_checks_started == checks_before &&
        !(view.sheet && view.sheet->is<sheet::NameConflict>())) {
        view.hub->with_ledger([&](CutPasteLedger& ledger) { ledger.remove_view_entries(view.view_id); });
    }
    cx.notify();
}

bool paste_finds_items(const ExplorerView& view, kelv::App& app) {
    if (view.services.file_clipboard) {
        if (const std::optional<std::vector<std::string>> offered = app.platform().clipboard_types())
            return platform::file_list_type(*offered).has_value();
    }
    return view.screen.clipboard.has_value() && !view.screen.clipboard->paths.empty();
}

void run_reducer(ExplorerView& view, core::ScreenCommand command, ExplorerView::Cx& cx) {
    core::ScreenEffects effects = view.screen.update(std::move(command));
    view.screen.sync_views();
    for (core::ScreenEffect& effect : effects) apply_effect(view, std::move(effect), cx);
    cx.notify();
}

} // namespace vorna::ui

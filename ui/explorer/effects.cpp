// The effect executor: where a reducer decision becomes a side effect. It
// runs on the main thread inside its caller; anything slow is handed to a
// background task (background_tasks.cpp) or, for the system clipboard, to a
// thread of its own. Effects are independent: a failure
// in one is reported and never keeps the next from running.
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "core/text/os_error_text.h"
#include "core/archive/archive_names.h"
#include "core/explorer_util/wall_clock.h"
#include "core/path/path.h"
#include "core/stores/recents.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/executor/channel.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/saving.h"
#include "ui/explorer/background_tasks.h"
#include "ui/script/open_capture.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

bool is_copy_or_move(core::OperationKind kind) {
    return kind == core::OperationKind::Copy || kind == core::OperationKind::Move;
}

} // namespace

void apply_effect(ExplorerView& view, core::ScreenEffect effect, ExplorerView::Cx& cx) {
    std::visit(
        [&](auto&& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, core::ScreenEffect::LoadListing> ||
                          std::is_same_v<E, core::ScreenEffect::LoadChildren>) {
                start_listing_task(view, core::ScreenEffect{std::move(e)}, cx);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::OpenFile>) {
                // An archive is extracted beside itself rather than handed to another program.
                if (core::archive_format_of(e.path) != core::ArchiveFormat::None) {
                    open_archive_file(view, e.path, cx);
                } else {
                    open_item(view, e.path, cx);
                }
            } else if constexpr (std::is_same_v<E, core::FileOperation>) {
                core::FileOperation operation = std::move(e);
                if (std::optional<PendingOperation> pending =
                        std::exchange(view.effects->pending_operation, std::nullopt);
                    pending && is_copy_or_move(operation.kind)) {
                    if (operation.kind == core::OperationKind::Copy) operation.kind = pending->kind;
                    if (pending->destination) operation.destination = *pending->destination;
                }
                if (is_copy_or_move(operation.kind) && operation.conflict == core::ConflictChoice::None) {
                    operation.conflict = core::ConflictChoice::KeepBoth;
                    start_conflict_check(view, std::move(operation), cx);
                    return;
                }
                std::optional<std::uint64_t> held;
                if (operation.kind == core::OperationKind::Move)
                    held = view.hub->with_ledger(
                        [&](CutPasteLedger& ledger) { return ledger.hold_for_check(view.view_id); });
                run_file_operation(view, std::move(operation), cx, held);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::Undo>) {
                start_undo_task(view, cx);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::SetSystemClipboard>) {
                set_system_clipboard(view, std::move(e), cx);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::ConfirmDeletePermanently>) {
                confirm_delete_permanently(view, e.paths, cx);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::PersistWorkspace>) {
                persist_workspace(view);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::PersistViewState>) {
                persist_view_state(view, cx);
            } else if constexpr (std::is_same_v<E, core::ScreenEffect::CloseWindow>) {
                // This view's own window, which may not be the active one; after
                // the current update, and nothing when it has gone meanwhile.
                if (!view.window_id) return;
                cx.app().foreground_executor().post([app = &cx.app(), id = *view.window_id] {
                    if (app->window(id) != nullptr) app->close_window(id);
                });
            }
        },
        std::move(effect.value));
}

void run_file_operation(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx,
                        std::optional<std::uint64_t> held) {
    if (operation.kind == core::OperationKind::Move && !operation.delete_originals_without_trash && view.services.trash) {
        // A move off a volume without a Trash asks first (or just goes on),
        // its pasted cut's entry still held.
        start_trash_check(view, std::move(operation), held, cx);
        return;
    }
    // Past the checks, the entry is the move's to claim.
    if (held) view.hub->with_ledger([&](CutPasteLedger& ledger) { ledger.release_entry(*held); });
    if (is_copy_or_move(operation.kind)) {
        queue_transfer(view, std::move(operation), cx);
        return;
    }
    const bool needs_trash =
        operation.kind == core::OperationKind::Trash || operation.kind == core::OperationKind::CheckedTrash;
    if (needs_trash && !view.services.trash) return; // moving to the Trash is disabled until the Trash is handed in
    ++view.effects->running_operations;
    start_file_operation_task(view, std::move(operation), cx);
}

void move_here(ExplorerView& view, ExplorerView::Cx& cx) {
    view.effects->pending_operation = PendingOperation{core::OperationKind::Move, std::nullopt};
    view.dispatch({core::ScreenCommand::Paste{}}, cx);
    view.effects->pending_operation.reset();
}

void adopt_session(ExplorerView& view, ParkedSession session, ExplorerView::Cx& cx) {
    const char* home = std::getenv("HOME");
    std::optional<std::string> home_folder;
    if (home != nullptr && *home != '\0') home_folder = base::utf8_lossy(home);
    auto [made, effects] = core::Screen::make(std::move(session.workspace), view.screen.view_state, home_folder);
    made.utc_offset = view.utc_offset_seconds;
    for (auto& [id, tab_view] : made.views) tab_view.view.utc_offset = view.utc_offset_seconds;
    view.screen = std::move(made);
    for (core::ScreenEffect& effect : effects) apply_effect(view, std::move(effect), cx);
    cx.notify();
}

void open_item(ExplorerView& view, const std::string& path, ExplorerView::Cx& cx) {
    // A scripted run records what it would open.
    if (record_scripted_open(path)) {
        record_recent(view, path);
        return;
    }
    if (!view.services.open_item) return; // opening items is disabled until the desktop services are handed in
    const auto cannot_open = [](ExplorerView& view, std::string detail, ExplorerView::Cx& cx) {
        show_message(view, std::string(core::ui_text(view.language(), core::text::cannot_open)), std::move(detail), cx);
    };
    if (auto opened = open_with_desktop(view, path, cannot_open, cx); !opened) {
        cannot_open(view, path + "\n" + core::error_text(view.language(), opened.error()), cx);
        return;
    }
    record_recent(view, path);
}

std::expected<void, base::OsError> open_with_desktop(ExplorerView& view, const std::string& path, OpenRefused later,
                                                    ExplorerView::Cx& cx) {
    auto [sender, receiver] = kelv::oneshot<base::OsError>();
    auto refusal = std::make_shared<kelv::OneshotSender<base::OsError>>(std::move(sender));
    auto opened = view.services.open_item(path, [refusal](base::OsError error) { refusal->send(std::move(error)); });
    if (!opened) return opened;
    // The opener may run as long as the program it opened; a window closed
    // meanwhile hears nothing.
    cx.spawn([weak = cx.weak_entity(), receiver = std::move(receiver),
              later = std::move(later)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          std::expected<base::OsError, kelv::Cancelled> refused = co_await receiver;
          if (!refused) co_return;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              later(view, core::error_text(view.language(), *refused), cx);
          });
      }).detach();
    return {};
}

void record_recent(ExplorerView& view, const std::string& path) {
    if (view.recents_path) (void)core::record_recent_visit(*view.recents_path, path, core::now_unix_secs());
}

void set_system_clipboard(ExplorerView& view, core::ScreenEffect::SetSystemClipboard effect, ExplorerView::Cx& cx) {
    view.effects->clipboard_from_system = false;
    if (!view.services.file_clipboard) {
        finish_clipboard_write(view, std::unexpected(std::string("no file clipboard on this system")), cx);
        return;
    }
    // The clipboard tool may take seconds: the write runs on a thread of its
    // own, after every earlier one, and only this window's last write decides
    // what the window believes of the system clipboard.
    const std::uint64_t number = view.hub->clipboard_writes.begin();
    view.effects->clipboard_write = number;
    auto [sender, receiver] = kelv::oneshot<std::expected<void, std::string>>();
    try {
        std::thread([hub = view.hub, clipboard = view.services.file_clipboard, number, sender = std::move(sender),
                     list = core::ClipboardList{std::move(effect.paths), effect.cut}]() mutable {
            base::set_thread_name("vorna-clip-set");
            hub->clipboard_writes.wait_turn(number);
            // The answer is on its way to the window before a paste waiting for
            // this write may read the clipboard, so it is applied first.
            sender.send(clipboard->write(list));
            hub->clipboard_writes.finish(number);
        }).detach();
    } catch (const std::system_error& error) {
        view.hub->clipboard_writes.finish(number);
        finish_clipboard_write(view, std::unexpected(std::string(error.what())), cx);
        return;
    }
    cx.spawn([weak = cx.weak_entity(), number,
              receiver = std::move(receiver)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          std::expected<std::expected<void, std::string>, kelv::Cancelled> written = co_await receiver;
          if (!written) co_return;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (view.effects->clipboard_write == number) finish_clipboard_write(view, *written, cx);
          });
      }).detach();
}

void finish_clipboard_write(ExplorerView& view, const std::expected<void, std::string>& written, ExplorerView::Cx& cx) {
    if (!written) {
        view.effects->clipboard_matches_system = false;
        std::fprintf(stderr, "파일을 시스템 클립보드에 두지 못함: %s\n", written.error().c_str());
    } else {
        view.hub->with_ledger([](CutPasteLedger& ledger) { ledger.forget_consumed_and_own_stamp(); });
        view.effects->clipboard_matches_system = true;
    }
    cx.notify();
}

void confirm_delete_permanently(ExplorerView& view, const std::vector<std::string>& paths, ExplorerView::Cx& cx) {
    // The rows are read in place: a copy of a large folder's rows is slow.
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end()) return;
    std::vector<std::string> found;
    for (const std::string& path : paths) {
        const core::Entry* entry = tab->second.view.entry_by_path(path);
        if (entry != nullptr && entry->path == path) found.push_back(path);
    }
    if (found.empty()) return;
    open_sheet(view, Sheet{sheet::DeletePermanently{std::move(found)}}, cx);
}

} // namespace vorna::ui

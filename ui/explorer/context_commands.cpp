// The small work of a few context commands: aliases, permissions, the shelf,
// Copy Path, favourites, new windows and items, saved workspaces. The
// actions' handlers (action_handlers.cpp) call them. Main thread only.
#include "core/store/data_folder.h"
#include "core/text/counted_text.h"
#include "ui/explorer/context_commands.h"
#include "core/explorer_util/wall_clock.h"
#include "core/newitems/new_items.h"
#include "core/path/path.h"
#include "core/scope/root_lists.h"
#include "core/stores/favorites.h"
#include "core/stores/shelf.h"
#include "core/text/name_display.h"
#include "core/text/os_error_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/workspace/saved_workspace_actions.h"
#include "core/workspace/saved_workspaces.h"
#include "kelv/app/app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/desktop/alias_and_permissions.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/context_commands_semantic.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/trash_actions.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/tag_actions.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/compress_sheet.h"
#include "ui/sheets/file_shelf_sheet.h"
#include "ui/sheets/folder_color_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {

void add_to_shelf(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.empty()) return;
    std::size_t added = 0;
    change_shelf(view, [&](std::vector<std::string>& files) { added = core::add_unique_paths(files, selection); });
    show_notice(view,
                added == 0 ? std::string(core::ui_text(view.language(), core::text::already_on_shelf))
                           : core::fill_text(view.language(), core::text::added_to_shelf,
                                                     {{"n", std::to_string(added)}}),
                cx);
}

void show_file_shelf(ExplorerView& view, ExplorerView::Cx& cx) {
    change_shelf(view, [&](std::vector<std::string>& files) {
        std::erase_if(files, [&](const std::string& path) { return !view.services.fs->exists(path); });
    });
    view.shelf->shelf_selection.clear();
    open_sheet(view, Sheet{sheet::FileShelf{}}, cx);
}

void make_aliases(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.empty()) return;
    platform::AliasOutcome outcome = platform::make_alias_links(selection, view.language());
    if (!outcome.created.empty()) {
        std::vector<std::string> folders;
        for (const std::string& created : outcome.created) {
            if (std::optional<std::string> parent = core::path_parent(created)) folders.push_back(std::move(*parent));
        }
        view.dispatch({core::ScreenCommand::OperationFinished{std::move(outcome.created), std::move(folders), {}}}, cx);
    }
    if (!outcome.failures.empty()) {
        std::string lines;
        for (const std::string& line : outcome.failures) lines += (lines.empty() ? "" : "\n") + line;
        show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_make_aliases)),
                     std::move(lines), cx);
    }
}

void hide_items(ExplorerView& view, bool hide, ExplorerView::Cx& cx) {
    // This system has no hidden flag the program can set: every item fails.
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.empty()) return;
    const std::string reason = core::error_text(view.language(), base::OsError::bare(base::ErrorKind::Unsupported));
    std::string lines;
    for (const std::string& path : selection) {
        if (!lines.empty()) lines += '\n';
        lines += core::name_and_detail(view.language(), core::path_file_name(path), reason);
    }
    view.dispatch({core::ScreenCommand::Refresh{}}, cx);
    show_message(
        view,
        std::string(core::ui_text(view.language(), hide ? core::text::could_not_hide : core::text::could_not_unhide)),
        std::move(lines), cx);
}

void set_permission(ExplorerView& view, std::uint8_t access_class, std::uint8_t level, ExplorerView::Cx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.empty()) return;
    auto changed = platform::change_permission_level(selection.front(), access_class, level);
    if (!changed) {
        show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_change_permissions)),
                     core::error_text(view.language(), changed.error()), cx);
        return;
    }
    if (*changed == platform::PermissionChange::changed) cx.notify();
}

void copy_path(ExplorerView& view, const ContextMenuTarget& target, ExplorerView::Cx& cx) {
    std::vector<std::string> paths;
    if (target.kind == ContextMenuTarget::SidebarPlace) {
        paths.push_back(target.place);
    } else {
        paths = view.screen.active_tab_snapshot();
        if (paths.empty()) {
            if (std::optional<std::string> folder = view.focused_folder()) paths.push_back(std::move(*folder));
        }
    }
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "" : "\n") + path;
    // The system clipboard of the window's platform; it takes the text without an answer.
    if (kelv::Window* window = view.window_id ? cx.app().window(*view.window_id) : nullptr) {
        window->write_to_clipboard(kelv::ClipboardItem::text(std::move(text)));
    }
}

namespace {

void refuse_favorite(ExplorerView& view, ExplorerView::Cx& cx) {
    show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_add_to_favorites)),
                 std::string(core::ui_text(view.language(), core::text::choose_a_folder)), cx);
}

} // namespace

void set_favorite(ExplorerView& view, const std::string& folder, bool add, ExplorerView::Cx& cx) {
    const auto refuse = [&] { refuse_favorite(view, cx); };
    if (!view.services.data_folder) {
        std::vector<std::string> list = core::dedup_paths(view.favorite_paths);
        if (add) {
            if (core::add_favorite(list, core::is_folder_itself, folder) == core::AddFavoriteOutcome::Refused) {
                refuse();
                return;
            }
        } else {
            core::remove_favorite(list, folder);
        }
        view.favorite_paths = std::move(list);
        cx.notify();
        return;
    }
    // The file is read afresh under its lock, so favourites other windows
    // added meanwhile stay; a failed lock or write is reported on standard
    // error by the store and leaves this window's list alone. The lock, the
    // folder check and the write run on the background executor: a folder on
    // a hung mount must not hold the window.
    struct Answer {
        bool refused = false;
        std::optional<std::vector<std::string>> folders;
    };
    const std::filesystem::path file = core::explorer_folder(*view.services.data_folder) / "favorites.json";
    cx.spawn([weak = cx.weak_entity(), file, current = view.favorite_paths, folder,
              add](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<Answer> job = app.background().spawn([file, current, folder, add] {
              Answer answer;
              if (add) {
                  auto edit = core::add_favorite_to_file(file, current, core::is_folder_itself, folder);
                  if (!edit) return answer;
                  answer.refused = edit->outcome == core::AddFavoriteOutcome::Refused;
                  if (!answer.refused) answer.folders = std::move(edit->folders);
              } else if (auto left = core::remove_favorite_from_file(file, current, folder)) {
                  answer.folders = std::move(*left);
              }
              return answer;
          });
          Answer answer = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (answer.refused) refuse_favorite(view, cx);
              if (!answer.folders) return;
              view.favorite_paths = std::move(*answer.folders);
              cx.notify();
          });
      }).detach();
}

void open_new_window(ExplorerView& view, ExplorerView::Cx& cx) {
    // After the current update: the new window's view must not be made inside ours.
    cx.app().foreground_executor().post([app = &cx.app(), folder = view.focused_folder()] {
        if (const WindowOpener* opener = app->try_global<WindowOpener>(); opener != nullptr && opener->open) {
            opener->open(*app, folder);
        }
    });
}

void delete_saved_workspace(ExplorerView& view, std::uint64_t id, ExplorerView::Cx& cx) {
    // A failed cycle leaves the file and this window's copy as they were.
    if (auto deleted = core::delete_saved_workspace(id, view.services.data_folder, view.saved_workspaces); !deleted) {
        show_message(view, std::string(core::delete_workspace_failed_title(view.language())),
                     core::error_text(view.language(), deleted.error()), cx);
    }
    cx.notify();
}

void finish_new_item(ExplorerView& view, std::expected<std::string, std::string> created, ExplorerView::Cx& cx) {
    if (!created) {
        show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_create_item)),
                     created.error(), cx);
        return;
    }
    view.hub->transfers->record_created(*created);
    const std::optional<std::string> parent = core::path_parent(*created);
    view.dispatch({core::ScreenCommand::OperationFinished{
                      {*created}, parent ? std::vector{*parent} : std::vector<std::string>{}, {}}},
                  cx);
    open_sheet(view, Sheet{sheet::Rename{{*created}}}, cx);
}

} // namespace vorna::ui

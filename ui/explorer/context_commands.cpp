// The context command executor: one entry of a context menu (or a scripted
// step) carried out for what the menu was opened on. Most commands become a
// reducer command, an effect or a sheet; aliases, permissions, the shelf and
// Copy Path do their own small work here. Main thread only.
#include "core/text/counted_text.h"
#include "ui/explorer/context_commands.h"
#include "core/explorer_util/wall_clock.h"
#include "core/newitems/new_items.h"
#include "core/path/path.h"
#include "core/scope/root_lists.h"
#include "core/stores/favorites.h"
#include "core/stores/shelf.h"
#include "core/text/name_display.h"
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

namespace {

using Code = core::ContextCommand::Code;

} // namespace

void run_context_command(ExplorerView& view, core::ContextCommand command, const ContextMenuTarget& target,
                         ExplorerView::Cx& cx) {
    const std::optional<std::string> folder = view.focused_folder();
    std::optional<std::string> folder_target;
    if (target.kind == ContextMenuTarget::Items) folder_target = selected_single_folder(view);
    if (target.kind == ContextMenuTarget::SidebarPlace) folder_target = target.place;
    const auto tab_target = [&]() -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        if (target.kind != ContextMenuTarget::Tab) return std::nullopt;
        return std::pair{target.pane, target.tab};
    };

    switch (static_cast<std::uint8_t>(command.code)) {
    case Code::Open:
        if (target.kind == ContextMenuTarget::SidebarPlace) {
            view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{target.place}}}}, cx);
        } else {
            view.dispatch(
                {core::ScreenCommand::KeyPressed{.time = core::now_unix_secs(), .key = core::NamedKey::enter}}, cx);
        }
        break;
    case Code::OpenInNewTab:
        if (!folder_target) break;
        view.dispatch({core::ScreenCommand::NewTab{}}, cx);
        view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{*folder_target}}}}, cx);
        break;
    case Code::AddToShelf:
        add_to_shelf(view, cx);
        break;
    case Code::PasteIntoFolder:
        // A copied clipboard is copied into the folder, a cut one moved there.
        view.effects->pending_operation = PendingOperation{core::OperationKind::Copy, folder_target};
        view.dispatch({core::ScreenCommand::Paste{}}, cx);
        view.effects->pending_operation.reset();
        break;
    case Code::AddToFavorites:
    case Code::RemoveFromFavorites:
        if (const std::optional<std::string> place = folder_target ? folder_target : folder) {
            set_favorite(view, *place, command.code == Code::AddToFavorites, cx);
        }
        break;
    case Code::MoveToTrash:
        view.dispatch({core::ScreenCommand::DeleteSelection{}}, cx);
        break;
    case Code::RestoreFromTrash:
        restore_from_trash(view, view.screen.active_tab_snapshot(), cx);
        break;
    case Code::DeleteFromTrash:
        // In the Trash, deleting the selection asks for the confirmation first.
        view.dispatch({core::ScreenCommand::DeleteSelection{}}, cx);
        break;
    case Code::AddTags:
        open_tag_editor(view, cx);
        break;
    case Code::GetInfo:
        view.info_panel_visible = true;
        cx.notify();
        break;
    case Code::Rename:
        begin_rename(view, cx);
        break;
    case Code::Compress: {
        std::vector<std::string> selection = view.screen.active_tab_snapshot();
        if (selection.empty()) break;
        if (std::optional<std::string> parent = core::path_parent(selection.front())) {
            open_sheet(view, Sheet{sheet::Compress{std::move(selection), std::move(*parent)}}, cx);
        }
        break;
    }
    case Code::Duplicate: {
        std::vector<std::string> selection = view.screen.active_tab_snapshot();
        if (!selection.empty()) {
            apply_effect(view,
                         {core::FileOperation{.kind = core::OperationKind::Duplicate, .items = std::move(selection)}},
                         cx);
        }
        break;
    }
    case Code::MakeAlias:
        make_aliases(view, cx);
        break;
    case Code::QuickLook:
        open_quick_look(view, cx);
        break;
    case Code::Hide:
        hide_items(view, true, cx);
        break;
    case Code::Unhide:
        hide_items(view, false, cx);
        break;
    case Code::CustomizeFolder:
        if (!folder_target) break;
        view.sheets->customized_folder = *folder_target;
        open_sheet(view, Sheet{sheet::CustomizeFolder{}}, cx);
        break;
    case Code::ShowFileShelf:
        show_file_shelf(view, cx);
        break;
    case Code::SetPermission:
        set_permission(view, command.first, command.second, cx);
        break;
    case Code::CutFiles:
        view.dispatch({core::ScreenCommand::Cut{}}, cx);
        break;
    case Code::CopyFiles:
        view.dispatch({core::ScreenCommand::Copy{}}, cx);
        break;
    case Code::Share:
        share_items(view, cx);
        break;
    case Code::CopyPath:
        copy_path(view, target, cx);
        break;
    case Code::OpenInTerminal:
        if (folder_target) open_terminal_here(view, *folder_target, cx);
        break;
    case Code::NewFromTemplate:
        new_from_template(view, cx);
        break;
    case Code::NewFolder:
        if (folder) open_sheet(view, Sheet{sheet::NewFolder{}}, cx);
        break;
    case Code::NewDocument: {
        if (!folder || command.first > 5) break;
        platform::LinuxCoreOs os;
        finish_new_item(
            view,
            core::create_new_document(os, view.language(), *folder, static_cast<core::NewDocumentKind>(command.first)),
            cx);
        break;
    }
    case Code::PasteItems:
        view.dispatch({core::ScreenCommand::Paste{}}, cx);
        break;
    case Code::Reload:
        view.dispatch({core::ScreenCommand::Refresh{}}, cx);
        break;
    case Code::ShowInFolder: {
        const std::vector<std::string> selection = view.screen.active_tab_snapshot();
        if (!selection.empty()) view.dispatch({core::ScreenCommand::RevealPath{selection.front()}}, cx);
        break;
    }
    case Code::SetLayout:
        view.dispatch({core::ScreenCommand::SetLayout{command.layout()}}, cx);
        break;
    case Code::SaveWorkspace:
        open_sheet(view, Sheet{sheet::SaveWorkspace{}}, cx);
        break;
    case Code::OpenSavedWorkspace:
        for (const core::SavedWorkspace& saved : view.saved_workspaces.items) {
            if (saved.id != command.workspace_id) continue;
            view.dispatch({core::ScreenCommand::OpenSavedWorkspace{saved}}, cx);
            break;
        }
        break;
    case Code::DeleteSavedWorkspace:
        delete_saved_workspace(view, command.workspace_id, cx);
        break;
    case Code::NewWindow:
        open_new_window(view, cx);
        break;
    case Code::CloseTab:
        if (auto t = tab_target()) view.dispatch({core::ScreenCommand::CloseTab{t->first, t->second}}, cx);
        break;
    case Code::CloseOtherTabs:
        if (auto t = tab_target()) view.dispatch({core::ScreenCommand::CloseOtherTabs{t->first, t->second}}, cx);
        break;
    case Code::CloseTabsToRight:
        if (auto t = tab_target()) view.dispatch({core::ScreenCommand::CloseTabsToRight{t->first, t->second}}, cx);
        break;
    case Code::ConnectToServer:
        open_connect_dialog(view, cx);
        break;
    case Code::ToggleColumn:
        view.dispatch({core::ScreenCommand::ToggleColumn{command.column()}}, cx);
        break;
    case Code::ExtractToFolder:
        extract_archive_to_chosen_folder(view, cx);
        break;
    case Code::BrowseArchive:
    case Code::ExtractHere: {
        const std::vector<std::string> selection = view.screen.active_tab_snapshot();
        if (selection.size() != 1) break;
        if (command.code == Code::BrowseArchive) {
            open_archive_browser(view, selection.front(), std::nullopt, cx);
        } else {
            start_archive_job(
                view, {core::ArchiveTask::ExtractHere{.archive = selection.front(), .password = std::nullopt}}, {}, cx);
        }
        break;
    }
    case Code::FindSimilarFiles:
        run_semantic_command(view, SemanticKind::find_similar, cx);
        break;
    case Code::SuggestTags:
        run_semantic_command(view, SemanticKind::suggest_tags, cx);
        break;
    default: break;
    }
}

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
    const std::string reason = base::OsError::bare(base::ErrorKind::Unsupported).display_text();
    std::string lines;
    for (const std::string& path : selection) {
        if (!lines.empty()) lines += '\n';
        lines += core::name_display_form(core::path_file_name(path)) + ": " + reason;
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
                     changed.error().display_text(), cx);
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
    const std::filesystem::path file = *view.services.data_folder / "explorer" / "favorites.json";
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
                     deleted.error().display_text(), cx);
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

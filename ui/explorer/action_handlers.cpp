// One handler per user action. Most become a reducer command, an effect or a
// sheet; the context commands' own small work is in context_commands.cpp.
#include "ui/explorer/action_handlers.h"

#include <utility>

#include "core/explorer_util/wall_clock.h"
#include "core/newitems/new_items.h"
#include "core/path/path.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "platform/app_env/panel_commands.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/context_commands_semantic.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/tag_actions.h"
#include "ui/explorer/trash_actions.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/compress_sheet.h"
#include "ui/sheets/folder_color_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

using A = core::ActionId;
using core::ContextCommand;
using core::ScreenCommand;
using Target = ContextMenuTarget;

// A handler that sends one reducer command.
template <typename Command> constexpr ActionHandler send() {
    return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                view.dispatch({Command{}}, cx);
            }};
}

// A handler that calls `work(view, cx)`.
template <auto work> constexpr ActionHandler call() {
    return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) { work(view, cx); }};
}

// The folder the command is for: the one selected folder of an item menu or the sidebar's folder.
std::optional<std::string> folder_target(ExplorerView& view, const Target& target) {
    if (target.kind == Target::Items) return selected_single_folder(view);
    if (target.kind == Target::SidebarPlace) return target.place;
    return std::nullopt;
}

void key_press(ExplorerView& view, core::ScreenKey key, bool control, ActionCx& cx) {
    view.dispatch({ScreenCommand::KeyPressed{.time = core::now_unix_secs(), .key = key, .control = control}}, cx);
}

void defer(ExplorerView& view, DeferredRequest request) {
    view.deferred_focus[static_cast<std::size_t>(request)] = true;
}

void open_global_search(ExplorerView&, ActionCx& cx) {
    // Starting the panel watches it for a moment: off the main thread.
    cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
          auto launch = app.background().spawn([] { return platform::launch_panel_process(); });
          auto started = co_await launch;
          if (started) co_return;
          weak.update(app.app(), [&](ExplorerView& view, ActionCx& cx) {
              show_message(view, std::string(core::ui_text(view.language(), core::text::cannot_open_global_search)),
                           core::error_text(view.language(), started.error().error), cx);
          });
      }).detach();
}

core::NewDocumentKind document_kind(core::ActionId id) {
    switch (id) {
    case A::NewExcelDocument: return core::NewDocumentKind::Excel;
    case A::NewPowerPointDocument: return core::NewDocumentKind::PowerPoint;
    case A::NewTextDocument: return core::NewDocumentKind::Text;
    case A::NewMarkdownDocument: return core::NewDocumentKind::Markdown;
    case A::NewCsvDocument: return core::NewDocumentKind::Csv;
    default: return core::NewDocumentKind::Word;
    }
}

void new_document(ExplorerView& view, const ContextCommand& command, ActionCx& cx) {
    const std::optional<std::string> folder = view.focused_folder();
    if (!folder) return;
    const core::NewDocumentKind kind = document_kind(command.code);
    // Made on the background executor, as a new folder is: a document on a
    // slow or hung mount must not hold the window.
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, language = view.language(), folder = *folder,
              kind](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<std::expected<std::string, std::string>> job =
              app.background().spawn([fs, language, folder, kind] {
                  return core::create_new_document(fs->core_os(), language, folder, kind);
              });
          std::expected<std::string, std::string> made = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, ActionCx& cx) { finish_new_item(view, std::move(made), cx); });
      }).detach();
}

constexpr ActionHandler new_document_handler{
    [](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
        new_document(view, command, cx);
    }};

// Closing a tab: the tab of a tab's menu, or the focused pane's active tab for a key.
template <typename Command> constexpr ActionHandler close_tabs() {
    return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                if (target.kind == Target::Tab) view.dispatch({Command{target.pane, target.tab}}, cx);
            }};
}

void extract_or_browse(ExplorerView& view, bool browse, ActionCx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.size() != 1) return;
    if (browse) {
        open_archive_browser(view, selection.front(), std::nullopt, cx);
    } else {
        start_archive_job(view, {core::ArchiveTask::ExtractHere{.archive = selection.front(), .password = std::nullopt}},
                          {}, cx);
    }
}

} // namespace

ActionHandler action_handler(core::ActionId id) {
    switch (id) {
    case A::NewWindow: return call<open_new_window>();
    case A::NewTab: return send<ScreenCommand::NewTab>();
    case A::CloseTab: return close_tabs<ScreenCommand::CloseTab>();
    case A::CloseOtherTabs: return close_tabs<ScreenCommand::CloseOtherTabs>();
    case A::CloseTabsToRight: return close_tabs<ScreenCommand::CloseTabsToRight>();
    case A::Back: return send<ScreenCommand::GoBack>();
    case A::Forward: return send<ScreenCommand::GoForward>();
    case A::Up: return send<ScreenCommand::GoUp>();
    case A::FocusAddress:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx&) {
                    defer(view, DeferredRequest::address);
                }};
    case A::FocusSearch:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx&) {
                    defer(view, DeferredRequest::search);
                }};
    case A::Reload: return send<ScreenCommand::Refresh>();
    case A::Open:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    if (target.kind == Target::SidebarPlace) {
                        view.dispatch({ScreenCommand::Navigate{core::Location{core::Location::Folder{target.place}}}},
                                      cx);
                    } else {
                        key_press(view, core::NamedKey::enter, false, cx);
                    }
                }};
    case A::QuickLook: return call<open_quick_look>();
    case A::Rename: return call<begin_rename>();
    case A::CutFiles: return send<ScreenCommand::Cut>();
    case A::CopyFiles: return send<ScreenCommand::Copy>();
    case A::PasteItems: return send<ScreenCommand::Paste>();
    case A::PasteIntoFolder:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    // A copied clipboard is copied into the folder, a cut one moved there.
                    view.effects->pending_operation =
                        PendingOperation{core::OperationKind::Copy, folder_target(view, target)};
                    view.dispatch({ScreenCommand::Paste{}}, cx);
                    view.effects->pending_operation.reset();
                }};
    case A::MoveHere: return call<move_here>();
    case A::SelectAll:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    key_press(view, U'a', true, cx);
                }};
    case A::NewFolder:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    if (view.focused_folder()) open_sheet(view, Sheet{sheet::NewFolder{}}, cx);
                }};
    case A::MoveToTrash: return send<ScreenCommand::DeleteSelection>();
    // In the Trash, deleting the selection asks for the confirmation first.
    case A::DeleteFromTrash: return send<ScreenCommand::DeleteSelection>();
    case A::RestoreFromTrash:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    restore_from_trash(view, view.screen.active_tab_snapshot(), cx);
                }};
    case A::UndoTrash: return send<ScreenCommand::Undo>();
    case A::AddTags: return call<open_tag_editor>();
    case A::GlobalSearch: return call<open_global_search>();
    case A::About:
        return {[](ExplorerView&, const ContextCommand&, const Target&, ActionCx& cx) {
                    cx.app().dispatch_global_action(actions::About{});
                }};
    case A::Settings:
        return {[](ExplorerView&, const ContextCommand&, const Target&, ActionCx& cx) {
                    cx.app().dispatch_global_action(actions::Settings{});
                }};
    case A::CheckUpdates:
        return {[](ExplorerView&, const ContextCommand&, const Target&, ActionCx& cx) {
                    cx.app().dispatch_global_action(actions::CheckUpdates{});
                }};
    case A::OpenInNewTab:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    const std::optional<std::string> folder = folder_target(view, target);
                    if (!folder) return;
                    view.dispatch({ScreenCommand::NewTab{}}, cx);
                    view.dispatch({ScreenCommand::Navigate{core::Location{core::Location::Folder{*folder}}}}, cx);
                }};
    case A::AddToShelf: return call<add_to_shelf>();
    case A::AddToFavorites:
    case A::RemoveFromFavorites:
        return {[](ExplorerView& view, const ContextCommand& command, const Target& target, ActionCx& cx) {
                    const std::optional<std::string> chosen = folder_target(view, target);
                    if (const std::optional<std::string> place = chosen ? chosen : view.focused_folder()) {
                        set_favorite(view, *place, command.code == A::AddToFavorites, cx);
                    }
                }};
    case A::FindSimilarFiles:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    run_semantic_command(view, SemanticKind::find_similar, cx);
                }};
    case A::SuggestTags:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    run_semantic_command(view, SemanticKind::suggest_tags, cx);
                }};
    case A::GetInfo:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    view.info_panel_visible = true;
                    cx.notify();
                }};
    case A::Compress:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    std::vector<std::string> selection = view.screen.active_tab_snapshot();
                    if (selection.empty()) return;
                    if (std::optional<std::string> parent = core::path_parent(selection.front())) {
                        open_sheet(view, Sheet{sheet::Compress{std::move(selection), std::move(*parent)}}, cx);
                    }
                }};
    case A::ExtractHere:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    extract_or_browse(view, false, cx);
                }};
    case A::BrowseArchive:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    extract_or_browse(view, true, cx);
                }};
    case A::ExtractToFolder: return call<extract_archive_to_chosen_folder>();
    case A::Duplicate:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    std::vector<std::string> selection = view.screen.active_tab_snapshot();
                    if (selection.empty()) return;
                    apply_effect(
                        view, {core::FileOperation{.kind = core::OperationKind::Duplicate, .items = std::move(selection)}},
                        cx);
                }};
    case A::MakeAlias: return call<make_aliases>();
    case A::Hide:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    hide_items(view, true, cx);
                }};
    case A::Unhide:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    hide_items(view, false, cx);
                }};
    case A::CustomizeFolder:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    std::optional<std::string> folder = folder_target(view, target);
                    if (!folder) return;
                    view.sheets->customized_folder = std::move(*folder);
                    open_sheet(view, Sheet{sheet::CustomizeFolder{}}, cx);
                }};
    case A::ShowFileShelf: return call<show_file_shelf>();
    case A::SetPermission:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    set_permission(view, command.first, command.second, cx);
                }};
    case A::Share: return call<share_items>();
    case A::CopyPath:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    copy_path(view, target, cx);
                }};
    case A::OpenInTerminal:
        return {[](ExplorerView& view, const ContextCommand&, const Target& target, ActionCx& cx) {
                    if (const std::optional<std::string> folder = folder_target(view, target))
                        open_terminal_here(view, *folder, cx);
                }};
    case A::NewWordDocument:
    case A::NewExcelDocument:
    case A::NewPowerPointDocument:
    case A::NewTextDocument:
    case A::NewMarkdownDocument:
    case A::NewCsvDocument: return new_document_handler;
    case A::NewFromTemplate: return call<new_from_template>();
    case A::ShowInFolder:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
                    if (!selection.empty()) view.dispatch({ScreenCommand::RevealPath{selection.front()}}, cx);
                }};
    case A::SetLayout:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    view.dispatch({ScreenCommand::SetLayout{command.layout()}}, cx);
                }};
    case A::SaveWorkspace:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    open_sheet(view, Sheet{sheet::SaveWorkspace{}}, cx);
                }};
    case A::OpenSavedWorkspace:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    for (const core::SavedWorkspace& saved : view.saved_workspaces.items) {
                        if (saved.id != command.workspace_id) continue;
                        view.dispatch({ScreenCommand::OpenSavedWorkspace{saved}}, cx);
                        return;
                    }
                }};
    case A::DeleteSavedWorkspace:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    delete_saved_workspace(view, command.workspace_id, cx);
                }};
    case A::ConnectToServer: return call<open_connect_dialog>();
    case A::ToggleColumn:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    view.dispatch({ScreenCommand::ToggleColumn{command.column()}}, cx);
                }};
    case A::SortBy:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    view.dispatch({ScreenCommand::SortBy{command.column()}}, cx);
                }};
    case A::SetViewMode:
        return {[](ExplorerView& view, const ContextCommand& command, const Target&, ActionCx& cx) {
                    // Choosing a mode brings the listing back from the storage view.
                    view.storage_view = false;
                    view.dispatch({ScreenCommand::SetViewMode{command.view_mode()}}, cx);
                }};
    case A::ToggleSharedView: return send<ScreenCommand::ToggleSharedView>();
    case A::ToggleSidebar:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx& cx) {
                    view.sidebar_hidden = !view.sidebar_hidden;
                    cx.notify();
                }};
    case A::ShowContextMenu:
        return {[](ExplorerView& view, const ContextCommand&, const Target&, ActionCx&) {
                    defer(view, DeferredRequest::context_menu);
                }};
    case A::ToggleHidden: return send<ScreenCommand::ToggleHidden>();
    }
    std::unreachable();
}

void run_context_command(ExplorerView& view, core::ContextCommand command, const ContextMenuTarget& target,
                         ActionCx& cx) {
    action_handler(command.code).run(view, command, target, cx);
}

ContextMenuTarget focused_target(const ExplorerView& view) {
    const std::uint64_t pane = view.screen.workspace.active_pane;
    return ContextMenuTarget::tab_at(pane, view.screen.workspace.panes[pane].active);
}

bool invoke_action(ExplorerView& view, core::ActionId id, ActionCx& cx) {
    const ContextMenuTarget target = focused_target(view);
    if (!core::action_enabled(id, action_facts(view, target, cx.app(), true))) return false;
    action_handler(id).run(view, id, target, cx);
    cx.notify();
    return true;
}

} // namespace vorna::ui

// Commands that end in a change of the file system: inline rename, the
// window's clipboard, paste, delete, undo and dropped items. The reducer only
// describes the change; the window queues it and reports back with
// OperationFinished.
#include "base/utf8.h"
#include "core/naming/portable_name.h"
#include "core/path/path.h"
#include "core/screen/screen.h"

namespace vorna::core {

ScreenEffects Screen::handle(ScreenCommand::BeginRename) {
    if (!view_is_current(focused_tab_id())) return {};
    TabView& tab_view = active_view_mut();
    const std::optional<std::string> path = tab_view.view.cursor_path();
    if (!path || !tab_view.view.is_selected(*path)) return {};
    // The field edits text: a name that is not UTF-8 starts as its shown form.
    tab_view.rename = RenameState{*path, base::utf8_lossy(path_file_name(*path))};
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::SetRenameText command) {
    TabView& tab_view = active_view_mut();
    if (tab_view.rename) tab_view.rename->text = std::move(command.text);
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::CommitRename) { return commit_rename(); }

ScreenEffects Screen::handle(ScreenCommand::CancelRename) {
    active_view_mut().rename.reset();
    return {};
}

ScreenEffects Screen::commit_rename() {
    TabView& tab_view = active_view_mut();
    std::optional<RenameState> rename = std::exchange(tab_view.rename, std::nullopt);
    if (!rename) return {};
    if (rename->text == path_file_name(rename->path)) return {};
    if (portable_name_issue(rename->text)) {
        tab_view.rename = std::move(rename); // the user keeps editing
        return {};
    }
    return {{FileOperation{.kind = OperationKind::BatchRename,
                           .items = {std::move(rename->path)},
                           .names = {std::move(rename->text)}}}};
}

ScreenEffects Screen::copy_selection(bool cut) {
    std::vector<std::string> paths = active_tab_snapshot();
    if (paths.empty()) return {};
    clipboard = ClipboardList{paths, cut};
    return {{ScreenEffect::SetSystemClipboard{std::move(paths), cut}}};
}

ScreenEffects Screen::handle(ScreenCommand::Copy) { return copy_selection(false); }

ScreenEffects Screen::handle(ScreenCommand::Cut) { return copy_selection(true); }

ScreenEffects Screen::handle(ScreenCommand::SetClipboard command) {
    if (command.paths.empty()) {
        clipboard.reset();
    } else {
        clipboard = ClipboardList{std::move(command.paths), command.cut};
    }
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::Paste command) {
    const std::optional<std::string> folder = active_folder_path();
    if (!clipboard || !folder) return {};
    return {{FileOperation{.kind = clipboard->cut ? OperationKind::Move : OperationKind::Copy,
                           .conflict = conflict_choice_from_byte(command.conflict),
                           .items = clipboard->paths,
                           .destination = *folder}}};
}

ScreenEffects Screen::handle(ScreenCommand::DeleteSelection) {
    std::vector<std::string> paths = active_tab_snapshot();
    if (paths.empty()) return {};
    if (std::holds_alternative<Location::Trash>(workspace.active_tab().current().place)) {
        return {{ScreenEffect::ConfirmDeletePermanently{std::move(paths)}}};
    }
    return {{FileOperation{.kind = OperationKind::Trash, .items = std::move(paths)}}};
}

ScreenEffects Screen::handle(ScreenCommand::Undo) { return {{ScreenEffect::Undo{}}}; }

ScreenEffects Screen::handle(ScreenCommand::TransferItems command) {
    if (command.items.empty()) return {};
    return {{FileOperation{.kind = command.copy ? OperationKind::Copy : OperationKind::Move,
                           .conflict = conflict_choice_from_byte(command.conflict),
                           .items = std::move(command.items),
                           .destination = std::move(command.destination)}}};
}

} // namespace vorna::core

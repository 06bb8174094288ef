#include "ui/script/menu_ops.h"

#include <utility>

#include "core/menus/context_command.h"
#include "core/actions/action_table.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/context_commands.h"
#include "ui/menus/open_menus.h"
#include "ui/script/script_trash.h"
#include "ui/script/view_step.h"
#include "ui/explorer/keyboard.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

using Code = core::ContextCommand::Code;

// "tab": the focused pane's tab at "index", else its active tab;
// "background": the focused folder; anything else: the selection.
ContextMenuTarget command_target(ViewStep& call) {
    const std::string target = call.step.path_arg("target", call.root).value_or("");
    if (target == "background") return ContextMenuTarget::Background;
    if (target != "tab") return ContextMenuTarget::Items;
    const core::ExplorerWorkspace& workspace = call.view.screen.workspace;
    const std::uint64_t pane = workspace.active_pane;
    return ContextMenuTarget::tab_at(pane, call.step.count_arg("index").value_or(workspace.panes[pane].active));
}

StepOutcome command(ViewStep& call) {
    std::optional<std::string> name = call.text("command");
    if (!name) return StepOutcome::failed("command가 없습니다");
    const core::ActionRow* known = core::action_by_command_name(*name);
    if (known == nullptr) return StepOutcome::failed("모르는 명령 " + *name);
    const ContextMenuTarget target = command_target(call);
    // What a run sends to the Trash is deleted for good when the run ends.
    if (known->id == Code::MoveToTrash && target.kind == ContextMenuTarget::Items) {
        for (std::string& path : call.view.screen.tab_snapshot(call.view.screen.focused_tab_id()))
            call.view.script_run->script_trashed_paths.push_back(std::move(path));
    }
    run_context_command(call.view, known->id, target, call.cx);
    return StepOutcome::done(std::move(*name));
}

// As the application menu's item of the action; the global search panel
// is not this window's to start.
StepOutcome app_menu(ViewStep& call) {
    std::optional<std::string> id = call.text("id");
    if (!id) return StepOutcome::failed("id가 없습니다");
    const core::ActionRow* action = core::action_by_key_name(*id);
    if (action == nullptr) return StepOutcome::failed("모르는 메뉴 명령 " + *id);
    if (action->id != core::ActionId::GlobalSearch) dispatch_app_command(call.view, *id, call.window, call.cx);
    return StepOutcome::done(std::move(*id));
}

StepOutcome open_menu(ViewStep& call) {
    std::string target = call.step.path_arg("target", call.root).value_or("");
    std::optional<ContextMenuTarget> menu;
    if (target == "items") menu = ContextMenuTarget::Items;
    if (target == "layout") menu = ContextMenuTarget::LayoutMenu;
    if (target == "columns") menu = ContextMenuTarget::Columns;
    if (target == "new_item") menu = ContextMenuTarget::NewItemMenu;
    if (target == "background") menu = ContextMenuTarget::Background;
    if (target == "sidebar") {
        const std::optional<std::string> folder = call.view.focused_folder();
        if (!folder) return StepOutcome::failed("사이드바 메뉴는 폴더 안에서만 엽니다");
        menu = ContextMenuTarget::sidebar_place(*folder);
    }
    if (!menu) return StepOutcome::failed("모르는 메뉴 " + target);
    open_context_menu(call.view, *menu, kelv::Point{0, 0}, call.cx);
    return StepOutcome::done(std::move(target));
}

StepOutcome pick_menu(ViewStep& call) {
    std::string label = call.step.path_arg("label", call.root).value_or("");
    if (!call.view.menus->context_menu) return StepOutcome::failed("열린 메뉴가 없습니다");
    const std::vector<core::ContextMenuItem>& items = call.view.menus->context_menu->items;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const core::ContextMenuItem& item = items[index];
        if (item.label.kind == core::MenuLabel::Separator || !item.enabled || item.label.text != label) continue;
        activate_context_menu_item(call.view, index, call.window, call.cx);
        return StepOutcome::done(std::move(label));
    }
    return StepOutcome::failed("메뉴에 켜진 " + label + " 항목이 없습니다");
}

StepOutcome close_menu(ViewStep& call) {
    close_context_menu(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome confirm(ViewStep& call) {
    confirm_sheet(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome close_dialog(ViewStep& call) {
    close_sheet(call.view, call.cx);
    return StepOutcome::done();
}

// The archive browsing sheet's keys and rows, as the window's keys and clicks reach them.
StepOutcome sheet_key(ViewStep& call) {
    std::optional<std::string> key = call.text("key");
    if (!key) return StepOutcome::failed("key가 없습니다");
    archive_sheet_key(call.view, *key, call.cx);
    return StepOutcome::done(std::move(*key));
}

StepOutcome sheet_click(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::optional<std::vector<ArchiveSheetRow>> rows = archive_sheet_entries(call.view);
    if (!rows) return StepOutcome::failed("압축 시트가 열려 있지 않습니다");
    const auto row = std::ranges::find(*rows, *name, &ArchiveSheetRow::name);
    if (row == rows->end()) return StepOutcome::failed("시트에 " + *name + "이(가) 없습니다");
    const auto count = static_cast<unsigned>(call.step.count_arg("count").value_or(1));
    click_archive_row(call.view, row->path, count, call.cx);
    return StepOutcome::done(std::move(*name));
}

constexpr ViewOpRow menu_ops[] = {
    {"command", command},           {"app_menu", app_menu},     {"open_menu", open_menu},
    {"pick_menu", pick_menu},       {"close_menu", close_menu}, {"confirm", confirm},
    {"close_dialog", close_dialog}, {"sheet_key", sheet_key},   {"sheet_click", sheet_click},
};

} // namespace

StepOutcome menu_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(menu_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui

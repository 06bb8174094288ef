#include "ui/script/navigation_ops.h"

#include <expected>

#include <fmt/format.h>

#include "core/menus/context_command.h"
#include "kelv/platform/input_event.h"
#include "ui/chrome/chrome_requests.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/place_labels.h"
#include "ui/explorer/action_handlers.h"
#include "ui/explorer/context_commands.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/pane_listing_view.h"
#include "ui/script/view_step.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

using core::ScreenCommand;

// The position among the focused pane's item rows of the first item named
// exactly so; group headers and placeholders are not items.
std::optional<std::uint64_t> item_row_named(const ExplorerView& view, std::string_view name) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end()) return std::nullopt;
    const core::View& listing = tab->second.view;
    for (std::size_t position = 0; position < listing.entry_row_count(); ++position) {
        const core::Entry* entry = listing.entry_row(position).entry();
        if (entry != nullptr && entry->name() == name) return position;
    }
    return std::nullopt;
}

std::string not_listed_text(std::string_view name) {
    return fmt::format("목록에 {}이(가) 없습니다", name);
}

// Chooses the entry of the command bar's View menu with the id, as a click
// on it does; false when the menu does not offer it enabled.
bool choose_view_menu_entry(ViewStep& call, std::string_view id) {
    const std::vector<uikit::DropdownItem> items =
        command_menu_items(CommandMenu::view, call.view.focused_pane(false), command_menu_inputs(call.view));
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto* item = std::get_if<uikit::DropdownItem::Item>(&items[index].value);
        if (item == nullptr || item->id != id || !item->enabled) continue;
        // What a click on the entry asks of the window.
        const std::optional<core::ContextCommand> command = command_menu_action(item->id);
        if (!command) return false;
        run_context_command(call.view, *command, focused_target(call.view), call.cx);
        return true;
    }
    return false;
}

StepOutcome navigate(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed("path가 없습니다");
    call.view.dispatch({ScreenCommand::Navigate{core::Location{core::Location::Folder{*path}}}}, call.cx);
    return StepOutcome::done(std::move(*path));
}

StepOutcome select(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::optional<std::uint64_t> row = item_row_named(call.view, *name);
    if (!row) return StepOutcome::failed(not_listed_text(*name));
    call.view.dispatch({ScreenCommand::SelectRow{.index = *row, .extend = false, .toggle = call.step.is_true("add")}},
                       call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome double_click(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::optional<std::uint64_t> row = item_row_named(call.view, *name);
    if (!row) return StepOutcome::failed(not_listed_text(*name));
    call.view.dispatch({ScreenCommand::ActivateRow{*row}}, call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome focus_pane(ViewStep& call) {
    const std::uint64_t pane = call.step.count_arg("pane").value_or(0);
    const std::size_t count = call.view.screen.workspace.panes.size();
    if (pane >= count) return StepOutcome::failed(fmt::format("칸 {}이(가) 없습니다(칸 {}개)", pane, count));
    call.view.dispatch({ScreenCommand::FocusPane{pane}}, call.cx);
    return StepOutcome::done(std::to_string(pane));
}

StepOutcome switch_pane(ViewStep& call) {
    call.view.dispatch({ScreenCommand::FocusNextPane{}}, call.cx);
    return StepOutcome::done();
}

StepOutcome layout(ViewStep& call) {
    std::optional<std::string> name = call.text("layout");
    if (!name) return StepOutcome::failed("layout이 없습니다");
    const std::optional<core::PaneLayout> parsed = core::PaneLayout::parse(*name);
    if (!parsed) return StepOutcome::failed("모르는 배치 " + *name);
    run_context_command(call.view, core::ContextCommand::set_layout(*parsed), ContextMenuTarget::LayoutMenu, call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome set_mode(ViewStep& call) {
    std::optional<std::string> name = call.text("mode");
    if (!name) return StepOutcome::failed("mode가 없습니다");
    const auto& modes = view_mode_table();
    const auto known = std::ranges::find(modes, std::string_view(*name), &ViewModeInfo::name);
    if (known == modes.end()) return StepOutcome::failed("모르는 보기 방식 " + *name);
    if (!choose_view_menu_entry(call, "view:" + *name)) {
        call.view.dispatch({ScreenCommand::SetViewMode{known->mode}}, call.cx);
    }
    return StepOutcome::done(std::move(*name));
}

StepOutcome toggle_column(ViewStep& call) {
    std::optional<std::string> name = call.text("column");
    if (!name) return StepOutcome::failed("column이 없습니다");
    const std::optional<core::ListColumn> column = parse_column_key(*name);
    if (!column) return StepOutcome::failed("모르는 열 " + *name);
    run_context_command(call.view, core::ContextCommand::toggle_column(*column), ContextMenuTarget::Columns, call.cx);
    return StepOutcome::done(std::move(*name));
}

// As a drag of the column's edge by dx and the release: the press, one
// move, the release, which stores the width.
StepOutcome drag_column(ViewStep& call) {
    std::optional<std::string> name = call.text("column");
    if (!name) return StepOutcome::failed("column이 없습니다");
    const std::optional<core::ListColumn> column =
        *name == "name" ? std::optional(core::ListColumn::name) : parse_column_key(*name);
    if (!column) return StepOutcome::failed("모르는 열 " + *name);
    const std::optional<double> dx = call.step.number_arg("dx");
    if (!dx) return StepOutcome::failed("dx가 없습니다");
    ExplorerView& view = call.view;
    drag_column_edge(view, *column, *dx, call.window, call.cx);
    return StepOutcome::done(fmt::format("{} {}", *name, view.screen.view_state.column_width(*column)));
}

// As a drag of the details table's scroll thumb by "drag" pixels, or else
// a press on its track "click" pixels from the track's start.
StepOutcome scroll_bar(ViewStep& call) {
    const std::optional<double> drag = call.step.number_arg("drag");
    const std::optional<double> click = drag ? std::nullopt : call.step.number_arg("click");
    if (!drag && !click) return StepOutcome::failed("drag 또는 click이 없습니다");
    kelv::ScrollHandle scroll = focused_pane_listing(call.view).table_scroll; // shares the table's state
    // The bar's own thumb rules, with the track as long as the view.
    const float viewport = scroll.viewport().width;
    const float content = scroll.content_size().width;
    const uikit::ThumbPlace thumb = uikit::scroll_thumb_place(viewport, viewport, content, scroll.offset().x);
    const float top = drag ? thumb.top + static_cast<float>(*drag) : static_cast<float>(*click) - thumb.length / 2;
    const float position = uikit::scroll_offset_for_thumb(top, viewport, viewport, content);
    scroll.set_offset({position, 0});
    call.cx.notify();
    return StepOutcome::done(fmt::format("{}", scroll.offset().x));
}

StepOutcome toggle_shared_view(ViewStep& call) {
    if (!choose_view_menu_entry(call, "view:shared")) call.view.dispatch({ScreenCommand::ToggleSharedView{}}, call.cx);
    return StepOutcome::done();
}

StepOutcome toggle_hidden(ViewStep& call) {
    call.view.dispatch({ScreenCommand::ToggleHidden{}}, call.cx);
    return StepOutcome::done();
}

// The view's language only: nothing is saved.
StepOutcome lang(ViewStep& call) {
    std::string code = call.step.path_arg("lang", call.root).value_or("");
    const std::optional<core::UiLanguage> language = script_language_from_code(code);
    if (!language) return StepOutcome::failed("lang은 ko, en, ja, es, fr, de 중 하나여야 합니다: " + code);
    call.view.services.language = *language;
    call.cx.notify();
    return StepOutcome::done(std::move(code));
}

// The window's saved workspaces (those its menu offers): the last one of
// the name, as it is the newest.
std::expected<std::uint64_t, std::string> saved_workspace_named(ViewStep& call, std::string_view name) {
    const std::vector<core::SavedWorkspace>& items = call.view.saved_workspaces.items;
    const auto found = std::ranges::find(items.rbegin(), items.rend(), name, &core::SavedWorkspace::name);
    if (found == items.rend()) return std::unexpected(fmt::format("저장한 작업공간 {}이(가) 없습니다", name));
    return found->id;
}

StepOutcome open_workspace(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::expected<std::uint64_t, std::string> id = saved_workspace_named(call, *name);
    if (!id) return StepOutcome::failed(id.error());
    run_context_command(call.view, core::ContextCommand::open_saved_workspace(*id), ContextMenuTarget::Background,
                        call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome remove_workspace(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    const std::expected<std::uint64_t, std::string> id = saved_workspace_named(call, *name);
    if (!id) return StepOutcome::failed(id.error());
    run_context_command(call.view, core::ContextCommand::delete_saved_workspace(*id), ContextMenuTarget::Background,
                        call.cx);
    return StepOutcome::done(std::move(*name));
}

StepOutcome expect_windows(ViewStep& call) {
    const std::optional<std::uint64_t> count = call.step.count_arg("count");
    if (!count) return StepOutcome::failed("count가 없습니다");
    const std::size_t open = call.cx.app().windows().size();
    if (open != *count) return StepOutcome::failed(fmt::format("창 수 {} != {}", open, *count));
    return StepOutcome::done(fmt::format("windows {}", open));
}

constexpr ViewOpRow navigation_ops[] = {
    {"navigate", navigate},
    {"select", select},
    {"double_click", double_click},
    {"focus_pane", focus_pane},
    {"switch_pane", switch_pane},
    {"layout", layout},
    {"set_mode", set_mode},
    {"toggle_column", toggle_column},
    {"drag_column", drag_column},
    {"scroll_bar", scroll_bar},
    {"toggle_shared_view", toggle_shared_view},
    {"toggle_hidden", toggle_hidden},
    {"lang", lang},
    {"open_workspace", open_workspace},
    {"remove_workspace", remove_workspace},
    {"expect_windows", expect_windows},
};

} // namespace

StepOutcome navigation_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                             kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(navigation_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui

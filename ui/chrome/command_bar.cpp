// The command bar under the navigation bar: the sidebar toggle, the New menu,
// the clipboard and rename/trash commands on the left; Sort By, View, hidden
// files, Copy to (with two panes), the pane layout, More, the storage view and
// the Info panel toggles on the right. The labelled buttons show as much text
// as the bar's last width allows (command_bar_labels.h).
#include <cmath>

#include "core/menus/explorer_menus.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "uikit/dropdown.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/command_bar_labels.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/place_labels.h"
#include "ui/chrome/width_probe.h"

namespace vorna::ui {

namespace {

using ChromeAction = std::function<void(ChromeView&, const kelv::ClickEvent&, kelv::Window&, ChromeView::Cx&)>;

kelv::AnyElement command_button(const uikit::Palette& palette, std::string id, std::string icon, std::string label,
                                bool enabled, bool selected, kelv::WeakEntity<ChromeView> weak, ChromeAction action,
                                std::optional<std::string> text = std::nullopt) {
    return uikit::icon_button(
        {.on_click = uikit::click_handler(
             [weak, action = std::move(action)](const kelv::ClickEvent& event, kelv::Window& window, kelv::App& app) {
                 weak.update(app, [&](ChromeView& view, ChromeView::Cx& cx) { action(view, event, window, cx); });
             }),
         .icon = std::move(icon),
         .id = std::move(id),
         .label = std::move(label),
         .text = std::move(text),
         .width = 30,
         .height = 28,
         .icon_size = 15,
         .selected = selected,
         .enabled = enabled},
        palette);
}

ChromeAction asking(ChromeRequest request) {
    return [request](ChromeView& view, const kelv::ClickEvent&, kelv::Window&, ChromeView::Cx& cx) { view.ask(request, cx); };
}

ChromeAction send(core::ScreenCommand command) { return asking({ChromeRequest::Dispatch{std::move(command)}}); }

// The drop-down opens just under the pointer, clear of the button's label.
constexpr float drop_down_offset = 18;

ChromeAction open_context_menu_at_button(ContextMenuTarget target) {
    return [target](ChromeView& view, const kelv::ClickEvent& event, kelv::Window&, ChromeView::Cx& cx) {
        view.ask({ChromeRequest::ContextMenu{target, event.position() + kelv::Point{0, drop_down_offset}}}, cx);
    };
}

} // namespace

std::optional<kelv::AnyElement> ChromeView::render_command_bar(kelv::Window& window, Cx& cx) {
    if (inputs.command_bar_hidden) return std::nullopt;
    const core::PaneSnapshot& pane = inputs.pane;
    const uikit::Palette& palette = inputs.palette;
    const core::UiLanguage lang = language();
    const auto text_of = [lang](core::TextId id) { return std::string(core::ui_text(lang, id)); };
    const kelv::WeakEntity<ChromeView> weak = cx.weak_entity();
    const bool in_folder = std::holds_alternative<core::Location::Folder>(pane.location.place);
    const bool has_selection = pane.selected_count > 0;
    const bool can_paste = in_folder && inputs.can_paste;
    const std::optional<std::string> copy_target = inputs.copy_target;
    const CommandBarLabels labels =
        command_bar_labels(lang, pane,
                           copy_target ? std::optional(folder_display_name(lang, *copy_target, home_dir())) : std::nullopt,
                           static_cast<float>(*command_bar_cell));

    auto toggle_menu = [](CommandMenu menu) {
        return [menu](ChromeView& view, const kelv::ClickEvent&, kelv::Window& window, Cx& cx) {
            view.toggle_command_menu(menu, window, cx);
        };
    };

    auto left = kelv::div().flex_row().items_center().gap(2).flex_none();
    left = std::move(left)
               .child(command_button(palette, "cmd:sidebar", "panel-left", text_of(core::text::folder_tree), true,
                                     !inputs.sidebar_hidden, weak, asking({ChromeRequest::ToggleSidebar{}})))
               .child(command_button(palette, "cmd:new", "plus", text_of(core::text::new_button), in_folder, false, weak,
                                     open_context_menu_at_button(ContextMenuTarget::NewItemMenu), labels.new_button()))
               .child(command_button(palette, "edit:cut", "scissors", text_of(core::text::cut_files),
                                     in_folder && has_selection, false, weak, send({core::ScreenCommand::Cut{}})))
               .child(command_button(palette, "edit:copy", "copy", text_of(core::text::copy_files), has_selection, false, weak,
                                     send({core::ScreenCommand::Copy{}})))
               .child(command_button(palette, "edit:paste", "clipboard-paste", text_of(core::text::paste_items), can_paste, false,
                                     weak, send({core::ScreenCommand::Paste{}})))
               .child(command_button(palette, "edit:rename", "pencil", text_of(core::text::rename),
                                     in_folder && has_selection, false, weak, asking({ChromeRequest::Rename{}})))
               .child(command_button(palette, "edit:trash", "trash-2", text_of(core::text::move_to_trash),
                                     in_folder && has_selection && inputs.can_trash, false, weak,
                                     send({core::ScreenCommand::DeleteSelection{}})));

    auto right = kelv::div().flex_row().items_center().gap(2).flex_none();
    right = std::move(right)
                .child(render_command_menu(CommandMenu::sort,
                                           command_button(palette, "cmd:sort", "arrow-up-down", text_of(core::text::sort_by),
                                                          true, open_menu == CommandMenu::sort, weak,
                                                          toggle_menu(CommandMenu::sort), labels.sort()),
                                           230, window, cx))
                .child(render_command_menu(CommandMenu::view,
                                           command_button(palette, "cmd:view", "layout-grid", text_of(core::text::view),
                                                          true, open_menu == CommandMenu::view, weak,
                                                          toggle_menu(CommandMenu::view), labels.view()),
                                           250, window, cx))
                .child(command_button(palette, "cmd:hidden", pane.show_hidden ? "eye-off" : "eye",
                                      text_of(pane.show_hidden ? core::text::hide_hidden_files
                                                               : core::text::show_hidden_files),
                                      true, pane.show_hidden, weak, send({core::ScreenCommand::ToggleHidden{}})));
    if (copy_target) {
        right = std::move(right).child(command_button(palette, "cmd:copy-to", "clipboard-copy",
                                                      core::fill_placeholders(labels.copy_template, {{"name", *labels.copy_target}}),
                                                      has_selection, false, weak,
                                                      asking({ChromeRequest::CopyTo{*copy_target}}), labels.copy_to()));
    }
    right = std::move(right)
                .child(command_button(palette, "cmd:layout", "columns-2", text_of(core::text::split_view), true, false,
                                      weak, open_context_menu_at_button(ContextMenuTarget::LayoutMenu), labels.split()))
                .child(command_button(palette, "cmd:more", "ellipsis", text_of(core::text::more), true, false, weak,
                                      open_context_menu_at_button(ContextMenuTarget::MoreMenu)))
                .child(command_button(palette, "cmd:info", "panel-right", text_of(core::text::info), true,
                                      inputs.info_panel_visible, weak, asking({ChromeRequest::ToggleInfoPanel{}}),
                                      labels.info()))
                .child(command_button(palette, "cmd:storage", "chart-pie", text_of(core::text::storage), true,
                                      inputs.menus.storage_view, weak, asking({ChromeRequest::ToggleStorageView{}}),
                                      labels.storage()));

    auto probe = width_probe([cell = command_bar_cell] { return static_cast<float>(*cell); },
                             [cell = command_bar_cell](float w) { *cell = static_cast<std::int32_t>(std::lround(w)); },
                             weak, cx.app());
    return kelv::div()
        .id("command-bar")
        .role("toolbar")
        .relative_position()
        .w_full()
        .h(40)
        .flex_none()
        .px(10)
        .flex_row()
        .items_center()
        .justify_between()
        .bg(uikit::hsla(palette.surface))
        .child(std::move(probe))
        .child(std::move(left))
        .child(std::move(right));
}

} // namespace vorna::ui

// Opening, navigating and choosing in the window's context menu. The
// entries are fixed when a menu opens; the rows are made from them each time
// they are drawn, so the shortcut hints follow the current settings.
#include <algorithm>

#include "core/archive/archive_names.h"
#include "core/explorer/standard_places.h"
#include "core/menus/explorer_menus.h"
#include "core/path/path.h"
#include "core/update/component_messages.h"
#include "kelv/window/window.h"
#include "platform/core_os/item_status.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/dispatch.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/download_offer_sheet.h"

namespace vorna::ui {

namespace {

bool is_root(std::string_view path) { return core::path_root_len(path) == path.size(); }

// The only selected item when its name has an archive format and it is a
// regular file.
bool is_selected_archive(const std::vector<std::string>& selection) {
    if (selection.size() != 1 || core::archive_format_of(selection.front()) == core::ArchiveFormat::None) return false;
    const std::optional<platform::ItemStatus> status = platform::followed_item_status(selection.front());
    return status && status->kind == core::FsItemKind::File;
}

// The permission bits of the item, following links; none when unreadable.
std::optional<std::uint32_t> permission_bits(const std::string& path) {
    const std::optional<platform::ItemStatus> status = platform::followed_item_status(path);
    if (!status) return std::nullopt;
    return status->permission_bits;
}

} // namespace

std::optional<kelv::Bounds> selected_row_bounds(const kelv::Element& pane) {
    // The cursor row is the one the keyboard acts on; it was drawn before it
    // was selected, so its "selected" state may be a frame behind.
    const kelv::Element* first_selected = nullptr;
    std::vector<const kelv::Element*> pending{&pane};
    while (!pending.empty()) {
        const kelv::Element* element = pending.back();
        pending.pop_back();
        if (const kelv::Accessibility* about = element->accessibility.get(); about != nullptr && about->role == "row") {
            const auto has = [&](std::string_view state) {
                return std::find(about->states.begin(), about->states.end(), state) != about->states.end();
            };
            if (has("current")) return element->bounds;
            if (first_selected == nullptr && has("selected")) first_selected = element;
            continue;
        }
        // Children pushed in reverse so that rows are met from the top.
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) pending.push_back(child->get());
    }
    if (first_selected == nullptr) return std::nullopt;
    return first_selected->bounds;
}

kelv::Point keyboard_menu_position(const std::optional<kelv::Bounds>& row) {
    if (!row) return kelv::Point{48, 96};
    return kelv::Point{row->left() + std::min(row->size.width / 2, 48.f), row->top() + row->size.height / 2};
}

core::ActionFacts action_facts(const ExplorerView& view, const ContextMenuTarget& target, kelv::App& app,
                               bool from_key) {
    const std::optional<std::string> folder = view.focused_folder();
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    const std::optional<std::string> single_folder = selected_single_folder(view);
    const auto& panes = view.screen.workspace.panes;
    const bool tab_menu = target.kind == ContextMenuTarget::Tab && !from_key;
    const std::uint64_t pane = tab_menu ? target.pane : view.screen.workspace.active_pane;
    // The folder a favourites entry would add or remove.
    const std::optional<std::string> favorite = target.kind == ContextMenuTarget::SidebarPlace ? target.place
                                                : target.kind == ContextMenuTarget::Items      ? single_folder
                                                                                               : folder;
    return {.count = selection.size(),
            .is_folder = single_folder.has_value(),
            .has_root = std::any_of(selection.begin(), selection.end(), [](const std::string& p) { return is_root(p); }),
            .can_paste = paste_finds_items(view, app),
            .offer_cut = view.shortcuts.profile != core::ShortcutProfile::mac,
            .is_favorite = single_folder && core::contains_path_key(view.favorite_paths, *single_folder),
            .is_home = favorite && core::is_home_place(*favorite, view.home_folder),
            // Whether the one item is an archive asks the disk: only its menu needs to know.
            .is_archive = target.kind == ContextMenuTarget::Items && !from_key && is_selected_archive(selection),
            .archive_busy = !view.archive->archive_jobs.empty(),
            .no_folder = !folder,
            .in_trash = std::holds_alternative<core::Location::Trash>(view.screen.workspace.active_tab().current().place),
            .in_trash_storage = view.screen.shows_trash_storage(),
            .semantic_search = core::semantic_search_obtainable(optional_download_states(app)),
            .tabs = pane < panes.size() ? panes[pane].tabs.size() : 1,
            .tab = tab_menu ? target.tab : (pane < panes.size() ? panes[pane].active : 0),
            .on_place = target.kind == ContextMenuTarget::SidebarPlace,
            .from_key = from_key};
}

void open_context_menu(ExplorerView& view, ContextMenuTarget target, kelv::Point position, ExplorerView::Cx& cx) {
    const core::UiLanguage lang = view.language();
    if (target.kind == ContextMenuTarget::Items && view.screen.active_tab_snapshot().empty())
        target = ContextMenuTarget::Background;
    const core::ActionFacts facts = action_facts(view, target, cx.app(), false);
    const std::optional<std::string> folder = view.focused_folder();
    const core::FolderMenuContext folder_context{.can_paste = facts.can_paste,
                                                 .no_folder = facts.no_folder,
                                                 .is_favorite =
                                                     folder && core::contains_path_key(view.favorite_paths, *folder),
                                                 .is_home = facts.is_home};

    std::vector<core::ContextMenuItem> items;
    switch (target.kind) {
    case ContextMenuTarget::Items: items = core::item_menu_items(lang, facts); break;
    case ContextMenuTarget::Background: items = core::folder_menu_items(lang, folder_context); break;
    case ContextMenuTarget::SidebarPlace:
        items = core::sidebar_folder_menu_items(
            lang, {.is_favorite = core::contains_path_key(view.favorite_paths, target.place), .is_home = facts.is_home});
        break;
    case ContextMenuTarget::NewItemMenu: items = core::new_item_menu_items(lang, folder.has_value()); break;
    case ContextMenuTarget::LayoutMenu:
        items = core::layout_menu_items(lang, view.screen.workspace.layout);
        break;
    case ContextMenuTarget::MoreMenu:
        items = core::folder_menu_with_workspaces(lang, folder_context, view.saved_workspaces.menu_entries());
        break;
    case ContextMenuTarget::Tab: items = core::tab_menu_items(lang, facts.tabs, facts.tab); break;
    case ContextMenuTarget::Permission: {
        const std::vector<std::string> selected = view.screen.active_tab_snapshot();
        const std::optional<std::uint32_t> mode = selected.empty() ? std::nullopt : permission_bits(selected.front());
        items = core::permission_menu_items(lang, target.access_class, core::permission_level(mode, target.access_class));
        break;
    }
    case ContextMenuTarget::Columns:
        items = core::column_menu_items(lang, view.focused_pane(false).visible_columns);
        break;
    }

    std::optional<std::size_t> highlighted = first_menu_highlight(items);
    view.menus->context_menu = ContextMenu{
        .items = std::move(items), .highlighted = highlighted, .position = position, .target = std::move(target)};
    view.menus->context_menu_opened = true;
    cx.notify();
}

std::optional<std::string> selected_single_folder(const ExplorerView& view) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    // The count first: a large selection is not listed just to be refused.
    if (tab == view.screen.views.end() || tab->second.view.selection.size() != 1) return std::nullopt;
    const std::vector<std::string> selection = tab->second.view.selected_paths();
    if (selection.size() != 1) return std::nullopt;
    const core::Entry* entry = tab->second.view.entry_by_path(selection.front());
    if (entry == nullptr || entry->is_file) return std::nullopt;
    return selection.front();
}

void open_context_menu_from_keyboard(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    // The menu is about the row under the cursor: select it first when it is not.
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab != view.screen.views.end()) {
        const core::View& listing = tab->second.view;
        if (const std::optional<std::string> cursor = listing.cursor_path(); cursor && !listing.is_selected(*cursor)) {
            for (std::size_t position = 0; position < listing.entry_row_count(); ++position) {
                if (listing.entry_row(position).entry()->path == *cursor) {
                    view.dispatch({core::ScreenCommand::SelectRow{.index = position}}, cx);
                    break;
                }
            }
        }
    }
    open_context_menu(view, ContextMenuTarget::Items, keyboard_menu_position(context_menu_anchor(view, window)), cx);
}

std::optional<kelv::Bounds> context_menu_anchor(const ExplorerView& view, const kelv::Window& window) {
    const kelv::Element* pane = window.element_by_id(kelv::ElementId("pane", view.screen.workspace.active_pane).text());
    return pane == nullptr ? std::nullopt : selected_row_bounds(*pane);
}

void close_context_menu(ExplorerView& view, ExplorerView::Cx& cx) {
    view.menus->context_menu.reset();
    view.menus->context_menu_opened = false;
    cx.notify();
}

void activate_context_menu_item(ExplorerView& view, std::size_t index, kelv::Window& window, ExplorerView::Cx& cx) {
    std::optional<ContextMenu> menu = std::exchange(view.menus->context_menu, std::nullopt);
    if (!menu) return;
    view.menus->context_menu_opened = false;
    view.focus_handle.focus(window);
    if (index < menu->items.size()) {
        const core::ContextMenuItem& item = menu->items[index];
        if (item.label.kind == core::MenuLabel::Item && item.enabled)
            run_context_command(view, item.command, menu->target, cx);
    }
    cx.notify();
}

void on_context_menu_key(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Window& window,
                         ExplorerView::Cx& cx) {
    if (!view.menus->context_menu) return;
    const std::string& key = keystroke.key;
    const auto step = [&](uikit::MenuStep how) {
        ContextMenu& menu = *view.menus->context_menu;
        const std::vector<uikit::DropdownItem> rows = context_menu_items(menu.items, view.shortcuts, view.language());
        menu.highlighted = uikit::menu_step_highlight(rows, menu.highlighted, how);
        // A menu taller than the window scrolls the highlight into view.
        if (menu.highlighted) uikit::scroll_menu_to_entry(rows, *menu.highlighted, menu.scroll);
        cx.notify();
    };
    if (key == "up") {
        step(uikit::MenuStep::Previous);
    } else if (key == "down") {
        step(uikit::MenuStep::Next);
    } else if (key == "home") {
        step(uikit::MenuStep::First);
    } else if (key == "end") {
        step(uikit::MenuStep::Last);
    } else if (key == "enter" || key == "space") {
        if (view.menus->context_menu->highlighted)
            activate_context_menu_item(view, *view.menus->context_menu->highlighted, window, cx);
    } else if (key == "escape" || key == "tab") {
        close_context_menu(view, cx);
    }
}

} // namespace vorna::ui

#include "ui/chrome/command_menus.h"

#include <array>
#include <string>
#include <utility>

#include "core/path/path.h"
#include "core/query/query_words.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/overlay.h"
#include "kelv/window/window.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/place_labels.h"
#include "ui/menus/application_menu.h"

namespace vorna::ui {

namespace {

// The kind filter's keys, by bit; their labels come from the query words.
constexpr std::array<std::string_view, 8> kind_keys = {"kind:app",   "kind:folder", "kind:document", "kind:pdf",
                                                      "kind:image", "kind:video",  "kind:audio",    "kind:archive"};

std::string menu_text_of(core::UiLanguage language, core::TextId id) { return std::string(core::ui_text(language, id)); }

uikit::DropdownItem::Item menu_item(std::string key, std::string label) {
    return uikit::DropdownItem::Item{.id = std::move(key), .label = std::move(label)};
}

void add_sort_items(std::vector<uikit::DropdownItem>& items, const core::PaneSnapshot& pane, core::UiLanguage language) {
    items.emplace_back(uikit::DropdownItem::Header{menu_text_of(language, core::text::sort_by)});
    for (const SortKeyInfo& info : sort_key_table()) {
        auto item = menu_item("sort:" + std::string(info.key), menu_text_of(language, column_label(info.column)));
        item.checked = pane.settings.sort_key == info.column && !pane.recent_order;
        if (item.checked) {
            item.detail = menu_text_of(language, pane.settings.ascending ? core::text::ascending : core::text::descending);
        }
        items.emplace_back(std::move(item));
    }
}

void add_view_items(std::vector<uikit::DropdownItem>& items, const core::PaneSnapshot& pane,
                    const CommandMenuInputs& inputs) {
    const core::UiLanguage language = inputs.language;
    items.emplace_back(uikit::DropdownItem::Header{menu_text_of(language, core::text::view)});
    for (const ViewModeInfo& info : view_mode_table()) {
        auto item = menu_item("view:" + std::string(info.name), menu_text_of(language, info.short_label));
        item.icon = std::string(info.icon);
        item.checked = pane.settings.mode == info.mode && !inputs.storage_view;
        items.emplace_back(std::move(item));
    }
    items.emplace_back(uikit::DropdownItem::Separator{});
    const core::ActionRow& shared_row = core::action_row(core::ActionId::ToggleSharedView);
    auto shared = menu_item("view:shared", menu_text_of(language, shared_row.label));
    shared.icon = std::string(shared_row.icon);
    shared.checked = inputs.shared_view;
    items.emplace_back(std::move(shared));
    if (pane.settings.mode != core::ViewMode::details || inputs.storage_view) return;
    items.emplace_back(uikit::DropdownItem::Header{menu_text_of(language, core::text::columns_to_show)});
    for (auto value = static_cast<std::uint8_t>(core::ListColumn::modified);
         value <= static_cast<std::uint8_t>(core::ListColumn::tags); ++value) {
        const auto column = static_cast<core::ListColumn>(value);
        auto item = menu_item("column:" + std::string(column_key(column)), menu_text_of(language, column_label(column)));
        item.checked = std::ranges::find(pane.visible_columns, column) != pane.visible_columns.end();
        items.emplace_back(std::move(item));
    }
}

void add_ancestor_items(std::vector<uikit::DropdownItem>& items, const core::PaneSnapshot& pane,
                        core::UiLanguage language) {
    const auto* folder = std::get_if<core::Location::Folder>(&pane.location.place);
    if (folder == nullptr || pane.hierarchy.empty()) return;
    std::vector<std::string> paths(pane.hierarchy.begin(), pane.hierarchy.end() - 1);
    std::string top = folder->path;
    while (std::optional<std::string> parent = core::path_parent(top)) top = std::move(*parent);
    if (!paths_equal_trimmed(pane.hierarchy.front(), top)) paths.insert(paths.begin(), top);
    const std::optional<std::string> home = home_dir();
    for (const std::string& path : paths) {
        auto item = menu_item("go:" + path, folder_display_name(language, path, home));
        item.icon = "folder";
        items.emplace_back(std::move(item));
    }
}

void add_search_mode_items(std::vector<uikit::DropdownItem>& items, const CommandMenuInputs& inputs) {
    const core::UiLanguage language = inputs.language;
    items.emplace_back(uikit::DropdownItem::Header{menu_text_of(language, core::text::search_mode)});
    auto by_name = menu_item("scope:name", menu_text_of(language, core::text::search_by_name));
    by_name.checked = !inputs.content_search;
    items.emplace_back(std::move(by_name));
    auto by_content = menu_item("scope:content", menu_text_of(language, core::text::search_by_content));
    by_content.checked = inputs.content_search;
    items.emplace_back(std::move(by_content));
    items.emplace_back(uikit::DropdownItem::Separator{});
    items.emplace_back(uikit::DropdownItem::Header{menu_text_of(language, core::text::kind_heading)});
    auto all = menu_item("kind:all", menu_text_of(language, core::text::all_kinds));
    all.checkable = true;
    all.checked = inputs.kind_filter == 0;
    items.emplace_back(std::move(all));
    for (std::size_t bit = 0; bit < kind_keys.size(); ++bit) {
        // Apps and folders have no contents to search.
        if (inputs.content_search && bit < 2) continue;
        auto item = menu_item(std::string(kind_keys[bit]), std::string(core::kind_label(bit, language)));
        item.checkable = true;
        item.checked = (inputs.kind_filter & (1u << bit)) != 0;
        items.emplace_back(std::move(item));
    }
    items.emplace_back(uikit::DropdownItem::Separator{});
    items.emplace_back(menu_item("scope:index", menu_text_of(language, core::text::content_index_settings)));
}

// The application menu's entries that a window can carry out, keyed "app:"
// and the entry's key; a separator only between two of them.
void add_app_items(std::vector<uikit::DropdownItem>& items, core::UiLanguage language) {
    bool separate = false;
    for (const AppMenuEntry& entry : app_menu_entries()) {
        if (entry.kind == AppMenuEntry::Kind::separator) {
            separate = !items.empty();
            continue;
        }
        std::optional<std::string> key = window_menu_key(entry);
        if (!key) continue;
        if (std::exchange(separate, false)) items.emplace_back(uikit::DropdownItem::Separator{});
        items.emplace_back(menu_item("app:" + *key, menu_text_of(language, entry.text)));
    }
}

// Runs the application menu's entry of the key, as the platform's menu would.
void run_app_menu_entry(std::string_view key, kelv::App& app) {
    for (const AppMenuEntry& entry : app_menu_entries()) {
        const std::optional<std::string> entry_key = window_menu_key(entry);
        if (!entry_key || "app:" + *entry_key != key) continue;
        std::optional<kelv::ActionBox> action = app_menu_action(entry);
        if (!action) return;
        // Sent once this click's dispatch is over: the handlers open and close windows.
        app.foreground_executor()
            .spawn([&app, action = std::move(*action)]() -> kelv::Task<void> {
                (void)app.dispatch_global_action(*action);
                co_return;
            })
            .detach();
        return;
    }
}

const uikit::DropdownItem::Item* item_at(const std::vector<uikit::DropdownItem>& items, std::size_t index) {
    if (index >= items.size()) return nullptr;
    const auto* item = std::get_if<uikit::DropdownItem::Item>(&items[index].value);
    return item != nullptr && item->enabled ? item : nullptr;
}

} // namespace

std::vector<uikit::DropdownItem> command_menu_items(CommandMenu menu, const core::PaneSnapshot& pane,
                                                    const CommandMenuInputs& inputs) {
    std::vector<uikit::DropdownItem> items;
    switch (menu) {
    case CommandMenu::sort: add_sort_items(items, pane, inputs.language); break;
    case CommandMenu::view: add_view_items(items, pane, inputs); break;
    case CommandMenu::ancestors: add_ancestor_items(items, pane, inputs.language); break;
    case CommandMenu::search_mode: add_search_mode_items(items, inputs); break;
    case CommandMenu::app: add_app_items(items, inputs.language); break;
    case CommandMenu::none: break;
    }
    return items;
}

std::optional<std::size_t> opening_highlight(const std::vector<uikit::DropdownItem>& items) {
    std::optional<std::size_t> first_enabled;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const uikit::DropdownItem::Item* item = item_at(items, i);
        if (item == nullptr) continue;
        if (item->checked) return i;
        if (!first_enabled) first_enabled = i;
    }
    return first_enabled;
}

std::optional<std::string> search_kind_label(core::UiLanguage language, core::KindSet kinds) {
    std::string label;
    for (std::size_t bit = 0; bit < kind_keys.size(); ++bit) {
        if ((kinds & (1u << bit)) == 0) continue;
        if (!label.empty()) label += ", ";
        label += core::kind_label(bit, language);
    }
    if (label.empty()) return std::nullopt;
    return label;
}

SearchMode choose_search_option(SearchMode mode, std::string_view key) {
    if (key == "scope:name" || key == "scope:content") {
        mode.content_search = key == "scope:content";
        // Apps and folders are not offered while contents are searched.
        if (mode.content_search) mode.kinds &= static_cast<core::KindSet>(~0b11u);
    } else if (key == "kind:all") {
        mode.kinds = 0;
    } else {
        for (std::size_t bit = 0; bit < kind_keys.size(); ++bit) {
            if (kind_keys[bit] == key) mode.kinds ^= static_cast<core::KindSet>(1u << bit);
        }
    }
    return mode;
}

void ChromeView::toggle_command_menu(CommandMenu menu, kelv::Window& window, Cx& cx) {
    if (open_menu == menu) {
        close_command_menu(window, cx);
        return;
    }
    menu_highlight = opening_highlight(command_menu_items(menu, inputs.pane, inputs.menus));
    open_menu = menu;
    menu_scroll = kelv::ScrollHandle();
    menu_max_height = uikit::menu_max_height(window.viewport_size().height);
    if (!menu_focus) menu_focus.emplace();
    menu_focus->focus(window);
    cx.notify();
}

void ChromeView::close_command_menu(kelv::Window& window, Cx& cx) {
    open_menu = CommandMenu::none;
    window_focus.focus(window);
    cx.notify();
}

void ChromeView::activate_menu_item(CommandMenu menu, std::size_t index, kelv::Window& window, Cx& cx) {
    const std::vector<uikit::DropdownItem> items = command_menu_items(menu, inputs.pane, inputs.menus);
    const uikit::DropdownItem::Item* item = item_at(items, index);
    if (item == nullptr) return;
    const std::string key = item->id;
    if (key.starts_with("column:")) {
        if (auto command = command_menu_action(key)) ask({ChromeRequest::RunAction{*command}}, cx);
        return;
    }
    if (key.starts_with("kind:")) {
        menu_highlight = index;
        cx.notify();
        ask({ChromeRequest::SearchOption{key}}, cx);
        return;
    }
    close_command_menu(window, cx);
    if (key.starts_with("app:")) {
        run_app_menu_entry(key, cx.app());
        return;
    }
    if (key.starts_with("scope:")) {
        ask({ChromeRequest::SearchOption{key}}, cx);
        return;
    }
    if (key.starts_with("go:")) {
        const core::Location folder{core::Location::Folder{key.substr(3)}};
        ask({ChromeRequest::Dispatch{{core::ScreenCommand::Navigate{folder}}}}, cx);
    } else if (std::optional<core::ContextCommand> command = command_menu_action(key)) {
        ask({ChromeRequest::RunAction{*command}}, cx);
    }
}

void ChromeView::on_menu_key_down(const kelv::KeyDownEvent& event, kelv::Window& window, Cx& cx) {
    const CommandMenu menu = open_menu;
    if (menu == CommandMenu::none) return;
    const std::string& key = event.keystroke.key;
    const std::vector<uikit::DropdownItem> items = command_menu_items(menu, inputs.pane, inputs.menus);
    if (key == "up" || key == "down" || key == "home" || key == "end") {
        const uikit::MenuStep step = key == "up"     ? uikit::MenuStep::Previous
                                     : key == "down" ? uikit::MenuStep::Next
                                     : key == "home" ? uikit::MenuStep::First
                                                     : uikit::MenuStep::Last;
        menu_highlight = uikit::menu_step_highlight(items, menu_highlight, step);
        if (menu_highlight) uikit::scroll_menu_to_entry(items, *menu_highlight, menu_scroll);
    } else if (key == "enter" || key == "space") {
        if (menu_highlight) activate_menu_item(menu, *menu_highlight, window, cx);
    } else if (key == "escape" || key == "tab") {
        close_command_menu(window, cx);
    } else {
        return;
    }
    window.stop_propagation();
    cx.notify();
}

kelv::AnyElement ChromeView::render_command_menu(CommandMenu menu, kelv::AnyElement button, float width, kelv::Window& window,
                                                 Cx& cx) {
    auto container = kelv::div().relative_position().flex_none().child(std::move(button));
    if (open_menu != menu) return container;
    if (!menu_focus) menu_focus.emplace();
    auto backdrop = kelv::div()
                        .id("menu-backdrop")
                        .absolute()
                        .left(-5000)
                        .top(-5000)
                        .w(10000)
                        .h(10000)
                        .occlude()
                        .on_mouse_down(kelv::MouseButton::left,
                                       cx.listener<kelv::MouseDownEvent>([](ChromeView& view, const kelv::MouseDownEvent&,
                                                                            kelv::Window& window, Cx& cx) {
                                           view.close_command_menu(window, cx);
                                       }));
    auto on_select = uikit::menu_select_handler(
        [weak = cx.weak_entity(), menu](std::size_t index, const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
            weak.update(app, [&](ChromeView& view, Cx& cx) { view.activate_menu_item(menu, index, window, cx); });
        });
    auto panel = kelv::div().occlude().mt(4).child(uikit::scrolling_dropdown_menu(
        command_menu_items(menu, inputs.pane, inputs.menus), menu_highlight, menu_scroll, width, menu_max_height,
        std::move(on_select), inputs.palette, uikit::menu_max_width(window.viewport_size().width)));
    return std::move(container)
        .track_focus(*menu_focus)
        .on_key_down(cx.listener(&ChromeView::on_menu_key_down))
        .child(kelv::deferred(std::move(backdrop)).with_priority(9))
        .child(
            kelv::div()
                .absolute()
                .top(kelv::relative(1))
                .left(0)
                .child(kelv::deferred(kelv::anchored().window_margin(uikit::menu_window_margin).child(std::move(panel)))
                           .with_priority(10)));
}

} // namespace vorna::ui

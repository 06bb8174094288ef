#include "core/app/app_menu.h"

#include "core/text/text_ids.h"

namespace vorna::core {
std::vector<Menu> app_menu_model(PlatformStyle style) {
    using C = MenuCommand;
    const MenuEntry separator{};

    std::vector<MenuEntry> edit{{text::undo_file_operation, C::undo_file_operation}, separator};
    if (style != PlatformStyle::mac) edit.push_back({text::cut_files, C::cut_files});
    edit.push_back({text::copy_files, C::copy_files});
    edit.push_back({text::paste_files, C::paste_files});
    if (style != PlatformStyle::windows) edit.push_back({text::move_items_here, C::move_items_here});
    edit.push_back(separator);
    edit.push_back({text::select_all, C::select_all});

    return {
        {text::file_menu,
         {{text::new_window, C::new_window}, {text::new_tab, C::new_tab}, {text::close_tab, C::close_tab}}},
        {text::edit_menu, std::move(edit)},
        {text::file_actions_menu, {{text::move_to_trash, C::move_to_trash}, {text::add_tags_menu_item, C::add_tags}}},
        {text::go_menu,
         {{text::open_search_panel, C::open_search_panel},
          separator,
          {text::search, C::search},
          {text::back, C::back},
          {text::forward, C::forward},
          {text::enclosing_folder, C::enclosing_folder},
          {text::enter_address, C::enter_address},
          {text::reload, C::reload},
          separator,
          {text::open, C::open},
          {text::quick_look, C::quick_look},
          {text::new_folder, C::new_folder},
          {text::rename, C::rename}}},
    };
}

} // namespace vorna::core

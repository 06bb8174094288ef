#include "core/app/app_menu.h"

namespace vorna::core {
namespace {

// Catalog ids of the menu texts.
namespace text {
constexpr TextId open = 0;
constexpr TextId close_tab = 10;
constexpr TextId move_to_trash = 17;
constexpr TextId rename = 20;
constexpr TextId quick_look = 28;
constexpr TextId cut_files = 29;
constexpr TextId copy_files = 30;
constexpr TextId new_folder = 36;
constexpr TextId reload = 39;
constexpr TextId new_tab = 66;
constexpr TextId back = 68;
constexpr TextId forward = 69;
constexpr TextId enclosing_folder = 70;
constexpr TextId paste_files = 74;
constexpr TextId move_items_here = 80;
constexpr TextId file_menu = 164;
constexpr TextId edit_menu = 165;
constexpr TextId file_actions_menu = 166;
constexpr TextId go_menu = 167;
constexpr TextId open_search_panel = 168;
constexpr TextId new_window = 169;
constexpr TextId enter_address = 170;
constexpr TextId search = 171;
constexpr TextId select_all = 172;
constexpr TextId undo_file_operation = 173;
constexpr TextId add_tags = 174;
} // namespace text

} // namespace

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
        {text::file_actions_menu, {{text::move_to_trash, C::move_to_trash}, {text::add_tags, C::add_tags}}},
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

// The chrome's dropdown menus: Sort By and View of the command bar, the
// ancestors of the address bar, the search mode of the navigation bar and the
// application menu of the window's menu button.
// At most one is open per window; the chrome keeps which one and its
// highlight, and the entries are built afresh from the focused pane each time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/screen/screen_snapshot.h"
#include "core/text/ui_language.h"
#include "uikit/dropdown.h"

namespace vorna::ui {

enum class CommandMenu : std::uint8_t { sort = 0, view = 1, ancestors = 2, search_mode = 3, app = 4, none = 255 };

// What the menus read besides the pane.
struct CommandMenuInputs {
    core::UiLanguage language = core::UiLanguage::Korean;
    bool storage_view = false;    // the Storage by Folder view is shown
    bool shared_view = false;     // one view for all folders
    bool content_search = false;  // the search field searches contents
    core::KindSet kind_filter = 0;
};

std::vector<uikit::DropdownItem> command_menu_items(CommandMenu menu, const core::PaneSnapshot& pane,
                                                    const CommandMenuInputs& inputs);

// The highlight a menu opens with: the first checked enabled item, else the
// first enabled one.
std::optional<std::size_t> opening_highlight(const std::vector<uikit::DropdownItem>& items);

// What the search field looks for: names or contents, and of which kinds.
struct SearchMode {
    bool content_search = false;
    core::KindSet kinds = 0;
};

// The mode after a search-mode entry is chosen ("scope:name", "scope:content",
// "kind:all" or a kind, which toggles).
SearchMode choose_search_option(SearchMode mode, std::string_view key);

// The kind filter's label in a language ("Documents, PDF"); none for no kind.
std::optional<std::string> search_kind_label(core::UiLanguage language, core::KindSet kinds);

} // namespace vorna::ui

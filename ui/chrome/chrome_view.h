// The window's chrome above the body: the title bar (when the program draws
// the frame), the tab strip, the navigation bar with the address and search
// fields, and the command bar. A child view of the explorer window with the
// chrome's own state: the hovered tab, the open dropdown menu, the fields and
// their texts as last seen, the bars' widths as last laid out. It never reads
// the window while it renders: the window writes `inputs` before each frame,
// and the chrome asks the window to act by emitting a `ChromeRequest`, which
// the window handles once the chrome's own update is over. The status bar
// (status_bar.h) is a child of its own: it sits at the foot of the listing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/screen/screen.h"
#include "kelv/app/app.h"
#include "kelv/element/text_input.h"
#include "ui/chrome/chrome_request.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/search_field.h"
#include "uikit/palette.h"

namespace vorna::ui {

struct ExplorerView;

struct ChromeView {
    using Cx = kelv::Context<ChromeView>;

    // What the window hands its chrome before each frame.
    struct Inputs {
        uikit::Palette palette = uikit::Palette::for_mode(false);
        core::PaneSnapshot pane; // the focused pane's, without its rows
        std::uint64_t active_pane = 0;
        CommandMenuInputs menus; // the language and what the menus show checked
        SearchState search;      // the window's search, as the search field weighs it
        bool startup_prompts_done = false;
        bool sidebar_hidden = false;
        bool info_panel_visible = false;
        bool command_bar_hidden = false;
        bool can_paste = false;                 // a paste would find items (paste_finds_items)
        bool can_trash = false;                 // the program has a Trash
        std::optional<std::string> copy_target; // the folder the command bar's Copy to copies into
    };

    // `explorer` takes drops on tabs; `window_focus` is the window's own
    // focus, which a closed menu or a left field hands back.
    static ChromeView make(kelv::WeakEntity<ExplorerView> explorer, kelv::FocusHandle window_focus);

    Inputs inputs;
    kelv::WeakEntity<ExplorerView> explorer;
    kelv::FocusHandle window_focus;

    // ---- title bar and tab strip
    std::array<kelv::FocusHandle, 3> window_button_focus; // minimise, maximise, close
    kelv::FocusHandle app_menu_focus;                     // the menu button of the title bar
    std::optional<std::uint64_t> hovered_tab;
    std::shared_ptr<float> tab_strip_width = std::make_shared<float>(0.f); // as last laid out; 0 before

    // ---- the address and search fields, made on first use
    std::optional<kelv::TextInputHandle> address_input;
    bool address_editing = false;
    std::optional<kelv::TextInputHandle> search_input;
    std::string search_text;        // the field's text as last seen
    std::string search_placeholder; // as last applied to the field
    bool search_focused = false;

    // ---- the open dropdown menu
    CommandMenu open_menu = CommandMenu::none;
    std::optional<std::size_t> menu_highlight;
    kelv::ScrollHandle menu_scroll;
    float menu_max_height = 0;
    std::optional<kelv::FocusHandle> menu_focus;

    std::shared_ptr<std::int32_t> command_bar_cell =
        std::make_shared<std::int32_t>(0); // the bar's width as last laid out

    core::UiLanguage language() const { return inputs.menus.language; }
    // A field takes the keys: the address in text mode or the search field.
    bool text_field_focused() const { return address_editing || search_focused; }
    void ask(ChromeRequest request, Cx& cx) { cx.emit(std::move(request)); }

    // ---- chrome_view.cpp
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- title_bar.cpp, tab_strip.cpp
    // None when the window system draws the window's frame.
    std::optional<kelv::AnyElement> render_title_bar(kelv::Window& window, Cx& cx);
    // The button that opens the application menu: at the end of the title bar,
    // or of the navigation bar when the window system draws the frame.
    kelv::AnyElement render_app_menu_button(bool in_title_bar, kelv::Window& window, Cx& cx);
    kelv::AnyElement render_tab_strip(kelv::Window& window, Cx& cx);

    // ---- navigation_bar.cpp, address_bar.cpp, command_bar.cpp
    kelv::AnyElement render_navigation_bar(kelv::Window& window, Cx& cx);
    kelv::AnyElement render_address_bar(kelv::Window& window, Cx& cx);
    std::optional<kelv::AnyElement> render_command_bar(kelv::Window& window, Cx& cx);
    // Text mode of the address bar: a folder's path, all selected; empty elsewhere.
    void edit_address(const std::optional<std::string>& folder, kelv::Window& window, Cx& cx);
    void submit_address(kelv::Window& window, Cx& cx);
    // Makes the search field when missing, gives it the placeholder and the
    // text the window settled on (none: it keeps its own).
    void refresh_search_field(std::string placeholder, const std::optional<std::string>& text, Cx& cx);
    // The empty field with its listeners; no redraw asked.
    void make_search_field(Cx& cx);
    void focus_search_field(kelv::Window& window);
    void clear_search(Cx& cx);

    // ---- command_menus.cpp
    void toggle_command_menu(CommandMenu menu, kelv::Window& window, Cx& cx);
    void close_command_menu(kelv::Window& window, Cx& cx);
    void activate_menu_item(CommandMenu menu, std::size_t index, kelv::Window& window, Cx& cx);
    void on_menu_key_down(const kelv::KeyDownEvent& event, kelv::Window& window, Cx& cx);
    // Wraps the button; adds the menu under it while that menu is open.
    kelv::AnyElement render_command_menu(CommandMenu menu, kelv::AnyElement button, float width, kelv::Window& window,
                                         Cx& cx);
};

} // namespace vorna::ui

#pragma once
// The framework's theme: the colours and sizes its own elements draw with when a program
// does not give them (the text input's caret, selection and placeholder, the window's
// background and default text), plus the roles a widget kit built on the framework shares
// (lists, popovers, tabs, focus ring, scroll bars). A program installs one as an app global
// (App::set_global<Theme>) and changes it in place; without one, elements keep their
// built-in looks.

#include <cstdint>

#include "kelv/paint/color.h"

namespace kelv {

enum class ThemeMode : uint8_t { light, dark };

struct Theme {
    ThemeMode mode = ThemeMode::light;

    Hsla background;             // window and default box background
    Hsla foreground;             // default text
    Hsla border;                 // default border
    Hsla input_border;           // border of text inputs
    Hsla muted;                  // quiet backgrounds
    Hsla muted_foreground;       // secondary text, placeholders
    Hsla accent;                 // accented backgrounds
    Hsla accent_foreground;      // text on the accent background
    Hsla primary;                // primary backgrounds
    Hsla primary_foreground;     // text on primary backgrounds
    Hsla ring;                   // focus outline
    Hsla caret;                  // text input caret
    Hsla selection;              // text selection background
    Hsla popover;                // popover and menu background
    Hsla popover_foreground;     // popover text
    Hsla list_hover;             // list item under the pointer
    Hsla list_active;            // selected list item
    Hsla list_active_border;     // border of the selected list item
    Hsla switch_thumb;           // knob of a switch
    Hsla tab;                    // inactive tab background
    Hsla tab_active;             // active tab background
    Hsla tab_foreground;         // inactive tab text
    Hsla tab_active_foreground;  // active tab text
    Hsla tab_bar;                // tab bar background
    Hsla tab_bar_segmented;      // background of a segmented tab bar
    Hsla scrollbar_thumb;        // scroll bar thumb
    Hsla scrollbar_thumb_hover;  // scroll bar thumb under the pointer
    Hsla scrollbar_track;        // scroll bar track

    float font_size = 16;  // default text size in px
    float radius = 6;      // corner radius of controls
    float radius_lg = 8;   // corner radius of larger surfaces

    // The framework's own configuration for a mode.
    static Theme for_mode(ThemeMode mode);
    bool is_dark() const { return mode == ThemeMode::dark; }
};

}  // namespace kelv

// The window's own title bar, drawn when the window system leaves the frame
// to the program: the title, the application menu's button, and the
// minimise, maximise and close buttons.
#pragma once

#include <string>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

// One window button, 40 px wide: a focusable button with the glyph. The
// caller attaches its click; a press on it never reaches the title bar.
// Whether the window system leaves the window's frame, title bar included, to the program.
bool program_draws_frame(kelv::Window& window);

kelv::Div window_control_button(const uikit::Palette& palette, std::string id, std::string glyph, std::string label,
                                bool close, const kelv::FocusHandle& focus);

} // namespace vorna::ui

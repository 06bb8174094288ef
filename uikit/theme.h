#pragma once
// Pours a Palette into the framework's global theme, so the framework's own elements (text
// input caret and selection, window background, default text) match the program's widgets.

#include "kelv/app/app.h"
#include "uikit/palette.h"

namespace vorna::uikit {

// Creates the theme global when there is none, resets it to the framework's configuration
// for the palette's mode, overrides its colour roles from the palette, sets the text size to
// 13 px and the corner radius to 8 px, and redraws every window. Main thread only.
void install_theme_from_palette(const Palette& palette, kelv::App& app);

}  // namespace vorna::uikit

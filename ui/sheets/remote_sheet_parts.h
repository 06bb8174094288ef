// The one-line texts the Connect to Server and Network sheets share: the
// section labels, the notes of empty lists and the status lines.
#pragma once

#include <string>
#include <string_view>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

// 12 px, medium weight, the secondary text colour.
kelv::AnyElement remote_sheet_label(std::string text, const uikit::Palette& palette);
// 11 px, the faint text colour.
kelv::AnyElement remote_sheet_caption(std::string text, const uikit::Palette& palette);
// 12 px in the colour given, read out as a status; `id` names it for tests.
kelv::AnyElement remote_sheet_status_line(std::string text, uikit::Rgba color, std::string_view id);

} // namespace vorna::ui

// Plain-text copying to the system clipboard. The platform layer has no
// display connection of its own, so the text is handed to the desktop's
// clipboard program: wl-copy on Wayland, xclip (or xsel when xclip is
// missing) on X11. The program keeps serving the selection after we return.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vorna::platform {

// Puts text on the clipboard as plain UTF-8 text. The error says which
// program failed and how (not found, could not start, refused the text, a
// non-zero exit), or that there is no display at all; it is shown as it is.
std::expected<void, std::string> copy_text_to_clipboard(std::string_view text);

} // namespace vorna::platform

// The primary selection: the text last selected in any program, which a
// middle click pastes. Read through whichever clipboard tool answers.
#pragma once

#include <optional>
#include <string>

namespace vorna::platform {

// Tries wl-paste, xclip and xsel (Wayland's tool first in a Wayland
// session, last otherwise), each for at most 400 ms and 65,536 bytes; the
// first non-blank answer, trimmed. None when no tool gives one.
std::optional<std::string> primary_selection_text();

} // namespace vorna::platform

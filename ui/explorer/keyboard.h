// How a keystroke reads for the explorer's shortcuts and for the listing.
#pragma once

#include <optional>

#include "core/screen/screen_command.h"
#include "core/shortcuts/key_combination.h"
#include "kelv/platform/keystroke.h"

namespace vorna::ui {

// The keystroke as the shortcuts compare it (Control counts as cmd); none
// for Escape and the bare modifier keys.
std::optional<core::KeyCombination> combination_of(const kelv::Keystroke& keystroke);

// The key the reducer gets for a listing key: a named key (also with
// Control), or the typed character when neither Control nor Alt is held and
// it is not a control character; none otherwise.
std::optional<core::ScreenKey> listing_key(const kelv::Keystroke& keystroke);

} // namespace vorna::ui

// The status bar's pieces that are worth reading alone: its counts line and
// the tile size the slider gives for a pointer position.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/screen/screen_snapshot.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

inline constexpr double tile_size_step = 10;

// The view modes' buttons from left to right: columns, icons, list, details,
// grouped, gallery.
inline constexpr std::array<std::uint8_t, 6> status_view_mode_order = {4, 2, 1, 0, 5, 3};

// Where the slider's track was last laid out, and whether a drag is on.
struct TileSliderCell {
    float track_left = 0;
    float track_width = 0;
    bool dragging = false;
};

// The tile size (90..260, in steps of 10) at pointer x over the track.
double tile_size_at(float x, float track_left, float track_width);

// "{n} items", and " · {n} selected" (with the size when known).
std::string status_counts_text(core::UiLanguage language, const core::PaneSnapshot& pane);

} // namespace vorna::ui

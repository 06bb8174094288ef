// The details table's own horizontal scroll bar: the thumb's width and where
// a press on the track moves the table.
#pragma once

namespace vorna::ui {

inline constexpr float min_table_thumb = 24;

// The thumb on a track `viewport` px wide over `overflow` px of hidden table.
float table_thumb_width(float viewport, float overflow);

// The scroll amount (0..overflow) that centres the thumb under a press at
// `pointer_x` on a track whose left edge is `track_left`.
float table_offset_for_track_press(float track_left, float pointer_x, float viewport, float overflow);

// The scroll amount while the thumb is dragged from `start_x` (with the table
// then at `start_offset`) to `pointer_x`.
float table_offset_for_thumb_drag(float start_x, float start_offset, float pointer_x, float viewport, float overflow);

} // namespace vorna::ui

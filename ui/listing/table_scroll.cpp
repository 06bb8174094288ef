#include "ui/listing/table_scroll.h"

#include <algorithm>

namespace vorna::ui {

float table_thumb_width(float viewport, float overflow) {
    if (!(viewport > 0)) return 0; // not laid out yet
    const float o = std::max(overflow, 0.f);
    return std::min(std::max(viewport * viewport / (o + viewport), min_table_thumb), viewport);
}

float table_offset_for_track_press(float track_left, float pointer_x, float viewport, float overflow) {
    const float o = std::max(overflow, 0.f);
    const float thumb = table_thumb_width(viewport, o);
    const float offset = ((pointer_x - track_left) - thumb / 2) / std::max(viewport - thumb, 1.f) * o;
    return std::clamp(offset, 0.f, o);
}

float table_offset_for_thumb_drag(float start_x, float start_offset, float pointer_x, float viewport, float overflow) {
    const float o = std::max(overflow, 0.f);
    const float thumb = table_thumb_width(viewport, o);
    const float offset = start_offset + (pointer_x - start_x) / std::max(viewport - thumb, 1.f) * o;
    return std::clamp(offset, 0.f, o);
}

} // namespace vorna::ui

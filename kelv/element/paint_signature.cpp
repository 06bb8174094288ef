#include "kelv/element/paint_signature.h"

namespace kelv {

PaintSignature& PaintSignature::add(const TextStyle& t) {
    add(t.font_size).add(t.color).add(t.font_family).add(t.line_height).add(t.italic);
    add(uint64_t(t.font_weight ? uint16_t(*t.font_weight) : 0));
    add(uint64_t(t.align ? uint8_t(*t.align) + 1 : 0));
    add(uint64_t(t.white_space ? uint8_t(*t.white_space) + 1 : 0));
    add(uint64_t(t.overflow ? uint8_t(*t.overflow) + 1 : 0));
    return add(uint64_t(t.line_clamp ? *t.line_clamp + 1 : 0));
}

PaintSignature& PaintSignature::add_decoration(const Style& s) {
    add(s.background).add(s.border_color).add(s.opacity).add(uint64_t(s.border_style));
    add(s.border_widths.top).add(s.border_widths.right).add(s.border_widths.bottom).add(s.border_widths.left);
    add(s.corner_radii.top_left).add(s.corner_radii.top_right).add(s.corner_radii.bottom_right).add(s.corner_radii.bottom_left);
    for (const auto& sh : s.box_shadows) add(sh.color).add(sh.offset).add(sh.blur_radius).add(sh.spread_radius);
    return add(uint64_t(uint8_t(s.overflow_x) * 4 + uint8_t(s.overflow_y)));
}

}  // namespace kelv

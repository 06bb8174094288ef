#include "ui/sidebar/tag_colors.h"

#include "core/stores/tag_names.h"

namespace vorna::ui {

namespace {

struct ColorTag {
    std::string_view stored;
    std::uint32_t light;
    std::uint32_t dark;
};

constexpr ColorTag color_tags[] = {
    {"회색", 0x8E8E93, 0x98989D},   {"초록색", 0x34C759, 0x30D158}, {"보라색", 0xAF52DE, 0xBF5AF2},
    {"파란색", 0x007AFF, 0x0A84FF}, {"노란색", 0xFFCC00, 0xFFD60A}, {"빨간색", 0xFF3B30, 0xFF453A},
    {"주황색", 0xFF9500, 0xFF9F0A},
};

// An English colour name (any case, white space around it ignored) stands for
// its stored Korean name; a stored name must match exactly.
const ColorTag* find_color_tag(std::string_view name) {
    const std::string canonical = core::canonical_color_tag(name);
    for (const ColorTag& tag : color_tags) {
        if (tag.stored == canonical) return &tag;
    }
    return nullptr;
}

} // namespace

std::optional<uikit::Rgba> tag_color(std::string_view name, bool dark) {
    const ColorTag* tag = find_color_tag(name);
    if (tag == nullptr) return std::nullopt;
    return uikit::rgb_hex(dark ? tag->dark : tag->light);
}

kelv::AnyElement tag_color_dot(std::string_view name, const uikit::Palette& palette) {
    const uikit::Rgba color = tag_color(name, palette.dark != 0).value_or(palette.text_faint);
    return kelv::div()
        .w(10)
        .h(10)
        .flex_none()
        .rounded(9999)
        .bg(uikit::hsla(color))
        .border(0.5F)
        .border_color(uikit::hsla(uikit::rgb_hex(0x000000, 31.0F / 255.0F)));
}

} // namespace vorna::ui

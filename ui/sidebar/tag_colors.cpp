#include "ui/sidebar/tag_colors.h"

#include <algorithm>

#include "core/text/ui_text.h"

namespace vorna::ui {

namespace {

struct ColorTag {
    std::string_view stored;
    std::string_view english;
    core::TextId label;
    std::uint32_t light;
    std::uint32_t dark;
};

constexpr ColorTag color_tags[] = {
    {"회색", "gray", 503, 0x8E8E93, 0x98989D},   {"초록색", "green", 504, 0x34C759, 0x30D158},
    {"보라색", "purple", 505, 0xAF52DE, 0xBF5AF2}, {"파란색", "blue", 506, 0x007AFF, 0x0A84FF},
    {"노란색", "yellow", 507, 0xFFCC00, 0xFFD60A}, {"빨간색", "red", 509, 0xFF3B30, 0xFF453A},
    {"주황색", "orange", 508, 0xFF9500, 0xFF9F0A},
};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

const ColorTag* find_color_tag(std::string_view name) {
    const std::string canonical = canonical_color_tag_name(name);
    for (const ColorTag& tag : color_tags) {
        if (tag.stored == canonical) return &tag;
    }
    return nullptr;
}

} // namespace

std::string canonical_color_tag_name(std::string_view name) {
    std::string_view trimmed = name;
    while (!trimmed.empty() && is_ascii_space(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_ascii_space(trimmed.back())) trimmed.remove_suffix(1);
    for (const ColorTag& tag : color_tags) {
        if (equals_ascii_ignoring_case(trimmed, tag.english)) return std::string(tag.stored);
    }
    return std::string(name);
}

bool is_color_tag(std::string_view name) {
    return std::ranges::any_of(color_tags, [&](const ColorTag& tag) { return tag.stored == name; });
}

std::string color_label_text(core::UiLanguage language, std::string_view name) {
    for (const ColorTag& tag : color_tags) {
        if (tag.stored == name) return std::string(core::ui_text(language, tag.label));
    }
    return std::string(name);
}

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

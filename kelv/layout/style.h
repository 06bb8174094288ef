#pragma once
// The style record of a box: flex layout, sizes, spacing, decoration and inherited text style.

#include <optional>
#include <string>
#include <vector>

#include "kelv/geometry/geometry.h"
#include "kelv/paint/color.h"
#include "kelv/platform/platform_types.h"
#include "kelv/text/font.h"

namespace kelv {

// A length: pixels, a fraction of the containing block, or auto.
struct Length {
    enum class Kind : uint8_t { auto_, px, percent };
    Kind kind = Kind::auto_;
    float value = 0;

    static Length automatic() { return {}; }
    static Length px(float v) { return {Kind::px, v}; }
    static Length percent(float fraction) { return {Kind::percent, fraction}; }  // 1.0 = 100 %
    Length() = default;
    Length(Kind k, float v) : kind(k), value(v) {}
    Length(float v) : kind(Kind::px), value(v) {}

    bool is_auto() const { return kind == Kind::auto_; }
    // Resolves against the containing size; auto and unresolvable percentages give none.
    std::optional<float> resolve(std::optional<float> base) const {
        if (kind == Kind::px) return value;
        if (kind == Kind::percent && base) return value * *base;
        return std::nullopt;
    }
    friend bool operator==(const Length&, const Length&) = default;
};

inline Length px(float v) { return Length::px(v); }
inline Length relative(float fraction) { return Length::percent(fraction); }

enum class FlexDirection : uint8_t { row, column, row_reverse, column_reverse };
enum class FlexWrap : uint8_t { no_wrap, wrap };
enum class AlignItems : uint8_t { start, end, center, stretch, baseline };
enum class JustifyContent : uint8_t { start, end, center, space_between, space_around, space_evenly };
enum class Position : uint8_t { relative, absolute };
enum class Overflow : uint8_t { visible, hidden, scroll };
enum class Display : uint8_t { flex, none };
// Dashed: a uniform border drawn as dashes three widths long with gaps as long.
enum class BorderStyle : uint8_t { solid, dashed };
enum class WhiteSpace : uint8_t { normal, nowrap };
enum class TextOverflow : uint8_t { clip, ellipsis };

struct BoxShadow {
    Hsla color;
    Point offset;
    float blur_radius = 0;
    float spread_radius = 0;
};

// Text properties; unset fields inherit from the enclosing box.
struct TextStyle {
    std::optional<float> font_size;
    std::optional<FontWeight> font_weight;
    std::optional<Hsla> color;
    std::optional<std::string> font_family;
    std::optional<TextAlign> align;
    std::optional<WhiteSpace> white_space;
    std::optional<TextOverflow> overflow;
    std::optional<int> line_clamp;
    std::optional<float> line_height;  // in px
    std::optional<bool> italic;

    // Fills unset fields from `parent`.
    void inherit(const TextStyle& parent) {
        if (!font_size) font_size = parent.font_size;
        if (!font_weight) font_weight = parent.font_weight;
        if (!color) color = parent.color;
        if (!font_family) font_family = parent.font_family;
        if (!align) align = parent.align;
        if (!white_space) white_space = parent.white_space;
        if (!overflow) overflow = parent.overflow;
        if (!line_clamp) line_clamp = parent.line_clamp;
        if (!line_height) line_height = parent.line_height;
        if (!italic) italic = parent.italic;
    }
};

struct Style {
    Display display = Display::flex;
    Position position = Position::relative;
    Edges<Length> inset;  // for absolute boxes; auto = not set
    FlexDirection flex_direction = FlexDirection::row;
    FlexWrap flex_wrap = FlexWrap::no_wrap;
    float flex_grow = 0;
    float flex_shrink = 1;
    Length flex_basis;
    float gap_x = 0;  // between columns
    float gap_y = 0;  // between rows
    std::optional<AlignItems> align_items;  // default stretch
    std::optional<AlignItems> align_self;
    JustifyContent justify_content = JustifyContent::start;

    Length width, height;
    Length min_width, min_height;  // auto = 0
    Length max_width, max_height;  // auto = none
    Edges<Length> margin{Length::px(0), Length::px(0), Length::px(0), Length::px(0)};
    Edges<Length> padding{Length::px(0), Length::px(0), Length::px(0), Length::px(0)};
    Edges<float> border_widths;
    Overflow overflow_x = Overflow::visible;
    Overflow overflow_y = Overflow::visible;

    std::optional<Hsla> background;
    Hsla border_color;
    BorderStyle border_style = BorderStyle::solid;
    Corners<float> corner_radii;
    std::vector<BoxShadow> box_shadows;
    float opacity = 1;
    std::optional<CursorStyle> cursor;
    TextStyle text;
};

}  // namespace kelv

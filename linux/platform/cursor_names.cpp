#include "linux/platform/cursor_names.h"

#include <array>

namespace kelv::linux_platform {

namespace {

using namespace std::string_view_literals;

constexpr std::array arrow_names{"left_ptr"sv};
constexpr std::array ibeam_names{"text"sv, "xterm"sv};
constexpr std::array crosshair_names{"crosshair"sv, "cross"sv};
constexpr std::array closed_hand_names{"closedhand"sv, "grabbing"sv, "hand2"sv};
constexpr std::array open_hand_names{"openhand"sv, "grab"sv, "hand1"sv};
constexpr std::array pointing_hand_names{"pointer"sv, "hand"sv, "hand2"sv};
constexpr std::array resize_left_names{"w-resize"sv, "left_side"sv};
constexpr std::array resize_right_names{"e-resize"sv, "right_side"sv};
constexpr std::array resize_left_right_names{"ew-resize"sv, "sb_h_double_arrow"sv};
constexpr std::array resize_up_names{"n-resize"sv, "top_side"sv};
constexpr std::array resize_down_names{"s-resize"sv, "bottom_side"sv};
constexpr std::array resize_up_down_names{"sb_v_double_arrow"sv, "ns-resize"sv};
constexpr std::array resize_nwse_names{"size_fdiag"sv, "bd_double_arrow"sv, "nwse-resize"sv};
constexpr std::array resize_nesw_names{"size_bdiag"sv, "nesw-resize"sv, "fd_double_arrow"sv};
constexpr std::array resize_column_names{"col-resize"sv, "sb_h_double_arrow"sv};
constexpr std::array resize_row_names{"row-resize"sv, "sb_v_double_arrow"sv};
constexpr std::array ibeam_vertical_names{"vertical-text"sv};
constexpr std::array not_allowed_names{"not-allowed"sv, "crossed_circle"sv};
constexpr std::array drag_link_names{"alias"sv};
constexpr std::array drag_copy_names{"copy"sv};
constexpr std::array contextual_menu_names{"context-menu"sv};

} // namespace

std::span<const std::string_view> cursor_icon_names(kelv::CursorStyle style) {
    using enum kelv::CursorStyle;
    switch (style) {
    case arrow: return arrow_names;
    case ibeam: return ibeam_names;
    case crosshair: return crosshair_names;
    case closed_hand: return closed_hand_names;
    case open_hand: return open_hand_names;
    case pointing_hand: return pointing_hand_names;
    case resize_left: return resize_left_names;
    case resize_right: return resize_right_names;
    case resize_left_right: return resize_left_right_names;
    case resize_up: return resize_up_names;
    case resize_down: return resize_down_names;
    case resize_up_down: return resize_up_down_names;
    case resize_up_left_down_right: return resize_nwse_names;
    case resize_up_right_down_left: return resize_nesw_names;
    case resize_column: return resize_column_names;
    case resize_row: return resize_row_names;
    case ibeam_vertical: return ibeam_vertical_names;
    case operation_not_allowed: return not_allowed_names;
    case drag_link: return drag_link_names;
    case drag_copy: return drag_copy_names;
    case contextual_menu: return contextual_menu_names;
    }
    return arrow_names;
}

namespace {

struct StyleTraits {
    std::uint32_t shape;
    std::string_view name;
};
// Indexed by the style's value.
constexpr std::array<StyleTraits, 21> style_traits{{
    {1, "Arrow"},
    {9, "IBeam"},
    {8, "Crosshair"},
    {17, "ClosedHand"},
    {16, "OpenHand"},
    {4, "PointingHand"},
    {25, "ResizeLeft"},
    {18, "ResizeRight"},
    {26, "ResizeLeftRight"},
    {19, "ResizeUp"},
    {22, "ResizeDown"},
    {27, "ResizeUpDown"},
    {29, "ResizeUpLeftDownRight"},
    {28, "ResizeUpRightDownLeft"},
    {30, "ResizeColumn"},
    {31, "ResizeRow"},
    {10, "IBeamCursorForVerticalLayout"},
    {15, "OperationNotAllowed"},
    {11, "DragLink"},
    {12, "DragCopy"},
    {2, "ContextualMenu"},
}};
static_assert(style_traits.size() == static_cast<std::size_t>(kelv::CursorStyle::contextual_menu) + 1,
              "a cursor style without its shape and name");

const StyleTraits& traits_of(kelv::CursorStyle style) {
    const auto index = static_cast<std::size_t>(style);
    return style_traits[index < style_traits.size() ? index : 0];
}

} // namespace

std::string quoted_cursor_names(std::span<const std::string_view> names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "\"" : ", \"";
        text += names[i];
        text += "\"";
    }
    return text + "]";
}

std::uint32_t cursor_shape_code(kelv::CursorStyle style) { return traits_of(style).shape; }

std::string_view cursor_style_name(kelv::CursorStyle style) { return traits_of(style).name; }

} // namespace kelv::linux_platform

// The row elements of the sidebar: place, tag and action rows (a selectable
// row with an icon and a label) and folder rows with their chevron, folder
// icon, label and eject button.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kelv/element/element.h"
#include "ui/sidebar/sidebar_sections.h"
#include "ui/sidebar/sidebar_view.h"
#include "uikit/palette.h"

namespace vorna::ui {

inline constexpr float sidebar_row_height = 28;
// Rows are indented 14 px per level, up to twelve levels.
inline constexpr unsigned sidebar_max_indent_depth = 12;
inline constexpr float sidebar_indent = 14;

// The element id is "row:" and the key; the caller adds the click. The label
// is drawn with its control characters and bidi steering shown as escapes.
kelv::Div sidebar_row(std::string_view key, bool selected, kelv::AnyElement icon, std::string label,
                      const uikit::Palette& palette);

kelv::AnyElement render_sidebar_item(SidebarView& view, std::size_t index, const sidebar_rows::Item& row, bool selected,
                                     const uikit::Palette& palette, SidebarView::Cx& cx);

} // namespace vorna::ui

#include "core/explorer/pane_layout.h"

#include "core/text/placeholders.h"
#include "core/text/ui_text.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using enum UiLanguage;

TEST(PaneLayout, ParsesExactNamesOnly) {
    for (std::uint8_t k = 0; k <= PaneLayout::grid; ++k) {
        const PaneLayout layout(static_cast<PaneLayout::Kind>(k));
        EXPECT_EQ(PaneLayout::parse(layout.name()), layout) << layout.name();
    }
    EXPECT_EQ(PaneLayout::parse("rows3"), PaneLayout(PaneLayout::rows3));
    EXPECT_EQ(PaneLayout::parse("Grid"), std::nullopt);
    EXPECT_EQ(PaneLayout::parse(" grid"), std::nullopt);
    EXPECT_EQ(PaneLayout::parse("columns5"), std::nullopt);
    EXPECT_EQ(PaneLayout::parse(""), std::nullopt);
}

TEST(PaneLayout, LabelsFillThePaneCount) {
    EXPECT_EQ(PaneLayout(PaneLayout::single).label(Korean), "분할 없음");
    EXPECT_EQ(PaneLayout(PaneLayout::grid).label(English), "2 × 2 Grid");
    EXPECT_EQ(PaneLayout(PaneLayout::columns2).label(Korean), "가로로 2개");
    EXPECT_EQ(PaneLayout(PaneLayout::rows4).label(English), "4 Stacked");
    EXPECT_EQ(PaneLayout(PaneLayout::columns4).label(Japanese), "横に4分割");
    EXPECT_EQ(PaneLayout(PaneLayout::rows3).label(French), fill_placeholders(ui_text(French, 50), {{"n", "3"}}));
    EXPECT_EQ(PaneLayout(PaneLayout::columns3).label(German), "3 nebeneinander");
}

} // namespace
} // namespace vorna::core

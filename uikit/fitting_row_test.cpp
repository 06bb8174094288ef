#include <gtest/gtest.h>

#include <string>

#include "kelv/testing/test_app.h"
#include "uikit/fitting_row.h"

namespace vorna::uikit {
namespace {

// Five buttons 40 px wide with 10 px between them in rows of several widths:
// those that fit stay on the line, whole, and the rest are gone for the eye
// and for a screen reader alike. The first child always stays, cut at the
// edge when even it does not fit.
TEST(FittingRow, ShowsTheChildrenThatFitAndDropsTheRestLastFirst) {
    for (const auto& [width, shown] : {std::pair{240.f, 5}, {239.f, 4}, {140.f, 3}, {139.f, 2}, {39.f, 1}}) {
        SCOPED_TRACE(width);
        kelv::TestApp t;
        auto w = t.open_window({400, 100}, [&](kelv::Window&, kelv::App&) {
            auto row = fitting_row(kelv::div().id("row").w(width).gap(10), 22);
            for (int i = 0; i < 5; ++i)
                row = std::move(row).child(kelv::div().id(kelv::ElementId("button", i)).role("button").w(40).h(22));
            return kelv::AnyElement(kelv::div().p(10).child(std::move(row)));
        });
        EXPECT_FLOAT_EQ(t.bounds_of(w, "row")->size.height, 22);
        for (int i = 0; i < 5; ++i) {
            const std::string id = kelv::ElementId("button", i).text();
            const bool seen = t.platform_window(w).accessibility_node(id) != nullptr;
            EXPECT_EQ(seen, i < shown) << id;
            if (seen) {
                EXPECT_FLOAT_EQ(t.bounds_of(w, id)->top(), 10) << id << " on the row's line";
            }
        }
    }
}

} // namespace
} // namespace vorna::uikit

#include "linux/platform/click_counter.h"

#include <gtest/gtest.h>

namespace kelv::linux_platform {
namespace {

TEST(ClickCounterTest, ClickCountsNeedTheSameButtonWithin400MsAnd5Pixels) {
    using namespace std::chrono_literals;
    using kelv::MouseButton;
    struct Case {
        const char* name;
        std::chrono::milliseconds gap;
        kelv::Point second;
        MouseButton second_button;
        int count;
    };
    const Case cases[] = {
        {"399 ms and 5 px", 399ms, {15, 25}, MouseButton::left, 2},
        {"400 ms", 400ms, {10, 20}, MouseButton::left, 1},
        {"5.1 px", 100ms, {15.1f, 20}, MouseButton::left, 1},
        {"other button", 100ms, {10, 20}, MouseButton::right, 1},
        {"earlier than the last press", -100ms, {10, 20}, MouseButton::left, 1},
    };
    for (const auto& c : cases) {
        ClickCounter clicks;
        const auto start = std::chrono::steady_clock::time_point{} + 10s;
        EXPECT_EQ(clicks.press(MouseButton::left, {10, 20}, start), 1) << c.name;
        EXPECT_EQ(clicks.press(c.second_button, c.second, start + c.gap), c.count) << c.name;
    }
    ClickCounter triple;
    const auto start = std::chrono::steady_clock::time_point{} + 10s;
    triple.press(MouseButton::left, {0, 0}, start);
    triple.press(MouseButton::left, {0, 0}, start + 100ms);
    EXPECT_EQ(triple.press(MouseButton::left, {0, 0}, start + 200ms), 3);
}

} // namespace
} // namespace kelv::linux_platform

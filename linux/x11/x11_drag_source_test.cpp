// The XDND source's protocol order, step by step, without a server: what is
// sent to whom as the pointer moves, the target answers and the button is let go.
#include <gtest/gtest.h>

#include "linux/x11/drag_source.h"

namespace kelv::linux_platform {
namespace {

using Kind = XdndSourceMessage::Kind;
constexpr xcb_atom_t copy = 77;
constexpr xcb_window_t target = 0x600001;
constexpr xcb_window_t other = 0x800001;

XdndSourceMessage enter(xcb_window_t window, std::uint32_t version) { return {Kind::Enter, window, version, {}}; }
XdndSourceMessage position(xcb_window_t window, std::int16_t x, std::int16_t y, std::uint32_t time) {
    return {Kind::Position, window, 0, {x, y, time}};
}
XdndSourceMessage leave(xcb_window_t window) { return {Kind::Leave, window, 0, {}}; }
XdndSourceMessage drop(xcb_window_t window, std::uint32_t time) { return {Kind::Drop, window, 0, {0, 0, time}}; }
std::array<std::uint32_t, 5> status(xcb_window_t from, bool accept, xcb_atom_t action) {
    return {from, accept ? 1u : 0u, 0, 0, action};
}

TEST(XdndSourceTest, OnlyVersionThreeAndUpIsATargetAndTheVersionIsCappedAtFive) {
    struct Case {
        std::uint32_t announced;
        XdndStep expected;
    };
    for (const auto& [announced, expected] :
         {Case{2, {}}, Case{3, {{enter(target, 3), position(target, 5, 6, 1)}, false}},
          Case{7, {{enter(target, 5), position(target, 5, 6, 1)}, false}}}) {
        XdndDrag drag;
        EXPECT_EQ(drag_position_step(drag, XdndTargetWindow{target, announced}, {5, 6, 1}), expected) << announced;
    }
}

TEST(XdndSourceTest, OnePositionIsOutstandingAtATimeAndOnlyTheLatestFollowsTheStatus) {
    XdndDrag drag;
    const XdndTargetWindow over{target, 5};
    ASSERT_EQ(drag_position_step(drag, over, {1, 1, 10}).messages.size(), 2u);
    EXPECT_EQ(drag_position_step(drag, over, {2, 2, 11}), XdndStep{});
    EXPECT_EQ(drag_position_step(drag, over, {3, 3, 12}), XdndStep{});
    // A status from another window is not the one awaited.
    EXPECT_EQ(drag_status_step(drag, status(other, true, copy), copy), XdndStep{});
    EXPECT_EQ(drag_status_step(drag, status(target, true, copy), copy), (XdndStep{{position(target, 3, 3, 12)}, false}));
    EXPECT_EQ(drag.acceptance, XdndAcceptance::accepted);
    EXPECT_EQ(drag_status_step(drag, status(target, true, copy), copy), XdndStep{});

    // Moving on to another window leaves the first; moving off every window leaves the second.
    drag.waiting_for_status = false;
    EXPECT_EQ(drag_position_step(drag, XdndTargetWindow{other, 4}, {9, 9, 13}),
              (XdndStep{{leave(target), enter(other, 4), position(other, 9, 9, 13)}, false}));
    EXPECT_EQ(drag.acceptance, XdndAcceptance::refused);
    EXPECT_EQ(drag_position_step(drag, std::nullopt, {0, 0, 14}), (XdndStep{{leave(other)}, false}));
    EXPECT_EQ(drag.target, 0u);
}

TEST(XdndSourceTest, TheReleaseDropsOnAnAcceptingTargetAndLeavesAnyOther) {
    struct Case {
        const char* name;
        std::array<std::uint32_t, 5> answer;
        XdndStep expected;
    };
    for (const auto& [name, answer, expected] :
         {Case{"accepts the copy", status(target, true, copy), {{drop(target, 50)}, false}},
          Case{"refuses", status(target, false, copy), {{leave(target)}, true}},
          Case{"accepts another action", status(target, true, copy + 1), {{leave(target)}, true}}}) {
        XdndDrag drag;
        const XdndTargetWindow over{target, 5};
        drag_position_step(drag, over, {1, 1, 10});
        // Released while the status is outstanding: nothing is sent until it comes.
        EXPECT_EQ(drag_release_step(drag, over, 50), XdndStep{}) << name;
        EXPECT_EQ(drag.phase, XdndPhase::DropPending) << name;
        EXPECT_EQ(drag_status_step(drag, answer, copy), expected) << name;
    }

    XdndDrag answered;
    drag_position_step(answered, XdndTargetWindow{target, 5}, {1, 1, 10});
    drag_status_step(answered, status(target, true, copy), copy);
    EXPECT_EQ(drag_release_step(answered, XdndTargetWindow{target, 5}, 60), (XdndStep{{drop(target, 60)}, false}));
    EXPECT_EQ(answered.phase, XdndPhase::DropSent);

    XdndDrag moved_off;
    drag_position_step(moved_off, XdndTargetWindow{target, 5}, {1, 1, 10});
    EXPECT_EQ(drag_release_step(moved_off, XdndTargetWindow{other, 5}, 70), (XdndStep{{leave(target)}, true}));

    XdndDrag nowhere;
    EXPECT_EQ(drag_release_step(nowhere, std::nullopt, 80), (XdndStep{{}, true}));
}

TEST(XdndSourceTest, TheAnswerTimerEndsADropThatIsNeverAnswered) {
    XdndDrag pending;
    drag_position_step(pending, XdndTargetWindow{target, 5}, {1, 1, 10});
    drag_release_step(pending, XdndTargetWindow{target, 5}, 20);
    EXPECT_EQ(drag_timeout_step(pending), (XdndStep{{leave(target)}, true}));

    XdndDrag sent;
    drag_position_step(sent, XdndTargetWindow{target, 5}, {1, 1, 10});
    drag_status_step(sent, status(target, true, copy), copy);
    drag_release_step(sent, XdndTargetWindow{target, 5}, 20);
    EXPECT_EQ(drag_timeout_step(sent), (XdndStep{{}, true}));

    XdndDrag dragging;
    EXPECT_EQ(drag_timeout_step(dragging), XdndStep{});
}

} // namespace
} // namespace kelv::linux_platform

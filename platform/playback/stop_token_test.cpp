#include "platform/playback/stop_token.h"

#include <thread>

#include <gtest/gtest.h>

#include "test_support/patience.h"

namespace vorna::platform {
namespace {

using Clock = std::chrono::steady_clock;

TEST(StopToken, ChainsGentleAndForcedCancelsAndTheWait) {
    std::atomic<bool> keep_going{false};
    const auto passed = Clock::now(); // a wait with this deadline only looks once

    // No earlier playback: nothing to wait for.
    const auto alone = StopToken::new_linked(nullptr);
    EXPECT_TRUE(StopToken::wait_previous(alone, passed, keep_going));

    // A gentle cancel ends a playback that has not begun, not one that has.
    const auto fresh = StopToken::new_linked(nullptr);
    StopToken::cancel(fresh, false);
    EXPECT_TRUE(fresh->cancelled());
    EXPECT_FALSE(StopToken::begin(fresh));
    const auto running = StopToken::new_linked(nullptr);
    ASSERT_TRUE(StopToken::begin(running));
    StopToken::cancel(running, false);
    EXPECT_FALSE(running->cancelled());
    StopToken::cancel(running, true);
    StopToken::cancel(running, true); // twice changes nothing
    EXPECT_TRUE(running->cancelled());

    // A <- B <- C: B ends while A still plays, so C's start still waits for A.
    const auto a = StopToken::new_linked(nullptr);
    ASSERT_TRUE(StopToken::begin(a));
    const auto b = StopToken::new_linked(a);
    const auto c = StopToken::new_linked(b);
    StopToken::cancel(b, true);
    EXPECT_FALSE(StopToken::predecessors_finished(b));
    EXPECT_FALSE(StopToken::wait_previous(c, passed, keep_going));
    std::atomic<bool> give_up{true};
    EXPECT_FALSE(StopToken::wait_previous(c, Clock::now() + testing::event_patience, give_up));

    bool waited = false;
    std::thread waiter([&] { waited = StopToken::wait_previous(c, Clock::now() + testing::event_patience, keep_going); });
    StopToken::cancel(a, true);
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(StopToken::predecessors_finished(b));

    // A newer token cancelled after its whole chain ended keeps no link.
    auto old = StopToken::new_linked(nullptr);
    StopToken::cancel(old, true);
    const std::weak_ptr<StopToken> watched = old;
    const auto newer = StopToken::new_linked(std::move(old));
    StopToken::cancel(newer, true);
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(StopToken::predecessors_finished(newer));
}

} // namespace
} // namespace vorna::platform

#include "core/explorer_util/hover_seek.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(HoverSeek, FirstRequestActivatesWithoutFollowUp) {
    HoverSeek state;
    state.pending = HoverSeekRequest{"/old", false, 1};
    EXPECT_EQ(hover_seek(state, "/v.mp4", true, 2.5), std::nullopt);
    EXPECT_EQ(state.mode, HoverSeek::ActivePrecise);
    EXPECT_EQ(state.path, "/v.mp4");
    EXPECT_EQ(state.seconds, 2.5);
    EXPECT_EQ(state.generation, 1u);
    EXPECT_FALSE(state.pending);

    // Precise only for a positive finite time.
    for (double seconds : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        HoverSeek fresh;
        hover_seek(fresh, "/v.mp4", true, seconds);
        EXPECT_EQ(fresh.mode, HoverSeek::Active) << seconds;
    }
}

TEST(HoverSeek, SamePathAgainOnlyClearsStale) {
    HoverSeek state;
    hover_seek(state, "/v.mp4", false, 1);
    state.stale = true;
    state.frame_counter = 4;
    state.retry_counter = 2;
    HoverSeek expected = state;
    expected.stale = false;
    EXPECT_EQ(hover_seek(state, "/v.mp4", true, 9), std::nullopt);
    EXPECT_EQ(state, expected);
}

TEST(HoverSeek, NewPathWhileBusyWaitsAndOtherwiseRestarts) {
    HoverSeek state;
    hover_seek(state, "/a.mp4", false, 1);
    state.busy = true;
    EXPECT_EQ(hover_seek(state, "/b.mp4", false, 2), std::nullopt);
    EXPECT_EQ(hover_seek(state, "/c.mp4", true, 3), std::nullopt);
    EXPECT_EQ(state.pending, (HoverSeekRequest{"/c.mp4", true, 3}));
    EXPECT_EQ(state.path, "/a.mp4");
    EXPECT_EQ(state.generation, 1u);

    state.busy = false;
    state.frame_counter = 7;
    state.retry_counter = 1;
    state.stale = true;
    EXPECT_EQ(hover_seek(state, "/d.mp4", false, 4), hover_seek_restart);
    EXPECT_EQ(state.path, "/d.mp4");
    EXPECT_FALSE(state.pending);
    EXPECT_EQ(state.frame_counter, 0u);
    EXPECT_EQ(state.retry_counter, 0u);
    EXPECT_FALSE(state.stale);
    EXPECT_EQ(state.generation, 2u);
}

} // namespace
} // namespace vorna::core

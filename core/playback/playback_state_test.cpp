#include "core/playback/playback_state.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Kind = PlaybackStatus::Kind;
using Actions = std::vector<PlaybackAction>;

PlaybackState state_at(Kind kind, double position, std::optional<double> duration = 60.0) {
    PlaybackState state;
    state.status = {kind};
    state.position = position;
    state.duration = duration;
    state.generation = 7;
    return state;
}

TEST(PlaybackStateTest, ToggleStartsPausesAndRestartsAfterTheEnd) {
    PlaybackState state = state_at(Kind::Ready, 0);
    EXPECT_EQ(state.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::play(8, 0)});
    EXPECT_EQ(state.status.kind, Kind::Playing);
    state.position = 12;
    EXPECT_EQ(state.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::stop()});
    EXPECT_EQ(state.status.kind, Kind::Paused);
    EXPECT_EQ(state.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::play(9, 12)});

    // After the end, and while paused exactly at the end, play begins again at start_at.
    for (Kind kind : {Kind::Ended, Kind::Paused}) {
        PlaybackState finished = state_at(kind, 60);
        finished.start_at = 5;
        EXPECT_EQ(finished.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::play(8, 5)});
        EXPECT_EQ(finished.status.kind, Kind::Playing);
    }
    PlaybackState ended_unknown = state_at(Kind::Ended, 30, std::nullopt);
    EXPECT_EQ(ended_unknown.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::play(8, 0)});

    // A failed item may be tried again from where it stood.
    PlaybackState failed = state_at(Kind::Ready, 3);
    failed.status = PlaybackStatus::failed(PlaybackFailure::NoOutput);
    EXPECT_EQ(failed.apply_command(PlayerCommand::Toggle, 0), Actions{PlaybackAction::play(8, 3)});
}

TEST(PlaybackStateTest, PauseActsOnlyWhilePlaying) {
    for (Kind kind : {Kind::Ready, Kind::Paused, Kind::Ended, Kind::Failed}) {
        PlaybackState state = state_at(kind, 4);
        EXPECT_TRUE(state.apply_command(PlayerCommand::Pause, 0).empty());
        EXPECT_EQ(state.status.kind, kind);
    }
    PlaybackState playing = state_at(Kind::Playing, 4);
    EXPECT_EQ(playing.apply_command(PlayerCommand::Pause, 0), Actions{PlaybackAction::stop()});
    EXPECT_EQ(playing.status.kind, Kind::Paused);
}

TEST(PlaybackStateTest, SeeksClampTheTargetAndActByStatus) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Kind status;
        PlayerCommand command;
        double value;
        double position; // after
        Kind after;
        Actions actions;
    };
    const Case cases[] = {
        {Kind::Playing, PlayerCommand::Skip, -10, 0, Kind::Playing, {PlaybackAction::play(8, 0)}},
        {Kind::Playing, PlayerCommand::Skip, 10, 14, Kind::Playing, {PlaybackAction::play(8, 14)}},
        {Kind::Playing, PlayerCommand::Skip, 100, 60, Kind::Ended, {PlaybackAction::stop()}},
        {Kind::Paused, PlayerCommand::Skip, 100, 60, Kind::Paused, {}},
        {Kind::Ready, PlayerCommand::Seek, 30, 30, Kind::Ready, {}},
        {Kind::Paused, PlayerCommand::Seek, -3, 0, Kind::Paused, {}},
        {Kind::Paused, PlayerCommand::Seek, nan, 0, Kind::Paused, {}},
        {Kind::Paused, PlayerCommand::Seek, inf, 0, Kind::Paused, {}},
        {Kind::Paused, PlayerCommand::Seek, -inf, 0, Kind::Paused, {}},
        {Kind::Ended, PlayerCommand::Seek, 20, 20, Kind::Paused, {}},
        {Kind::Failed, PlayerCommand::Seek, 20, 20, Kind::Paused, {}},
        {Kind::Playing, PlayerCommand::SeekFraction, 0.5, 30, Kind::Playing, {PlaybackAction::play(8, 30)}},
        {Kind::Paused, PlayerCommand::SeekFraction, 1.5, 60, Kind::Paused, {}},
        {Kind::Paused, PlayerCommand::SeekFraction, -1, 0, Kind::Paused, {}},
        {Kind::Playing, PlayerCommand::SeekFraction, nan, 4, Kind::Playing, {}},
        {Kind::Playing, PlayerCommand::Restart, 0, 0, Kind::Playing, {PlaybackAction::play(8, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << int(c.command) << " value " << c.value);
        PlaybackState state = state_at(c.status, 4);
        EXPECT_EQ(state.apply_command(c.command, c.value), c.actions);
        EXPECT_EQ(state.position, c.position);
        EXPECT_EQ(state.status.kind, c.after);
    }
}

TEST(PlaybackStateTest, WithoutADurationSeeksAreNotLimitedAndFractionsDoNothing) {
    PlaybackState state = state_at(Kind::Playing, 4, std::nullopt);
    EXPECT_TRUE(state.apply_command(PlayerCommand::SeekFraction, 0.5).empty());
    EXPECT_EQ(state.position, 4);
    EXPECT_EQ(state.apply_command(PlayerCommand::Skip, 1000), Actions{PlaybackAction::play(8, 1004)});
    state.start_at = 90;
    EXPECT_EQ(state.apply_command(PlayerCommand::Restart, 0), Actions{PlaybackAction::play(9, 90)});
}

TEST(PlaybackStateTest, EveryPlayActionCarriesTheNextGeneration) {
    PlaybackState state = state_at(Kind::Ready, 0);
    std::uint64_t last = state.generation;
    const std::pair<PlayerCommand, double> steps[] = {
        {PlayerCommand::Toggle, 0}, {PlayerCommand::Skip, 10}, {PlayerCommand::Pause, 0}, {PlayerCommand::Seek, 5},
        {PlayerCommand::Toggle, 0}, {PlayerCommand::SeekFraction, 0.25}, {PlayerCommand::Restart, 0},
    };
    int plays = 0;
    for (auto [command, value] : steps) {
        for (const PlaybackAction& action : state.apply_command(command, value)) {
            if (action.kind != PlaybackAction::Kind::Play) continue;
            EXPECT_EQ(action.generation, last + 1);
            last = action.generation;
            ++plays;
        }
    }
    EXPECT_EQ(plays, 5);
    EXPECT_EQ(state.generation, last);
}

TEST(PlaybackStateTest, StatusNamesAndFailureReasons) {
    EXPECT_EQ(PlaybackStatus{Kind::Playing}.reported_name(), "playing");
    EXPECT_EQ(PlaybackStatus{Kind::Ended}.reported_name(), "ended");
    EXPECT_EQ(PlaybackStatus{Kind::Ready}.failure_reason(), std::nullopt);
    const PlaybackStatus failed = PlaybackStatus::failed(PlaybackFailure::Unreadable);
    EXPECT_EQ(failed.reported_name(), "failed");
    EXPECT_EQ(failed.failure_reason(), "unreadable");
    EXPECT_EQ(PlaybackStatus::failed(PlaybackFailure::NoDecoder).failure_reason(), "no_decoder");
    EXPECT_EQ(PlaybackStatus::failed(PlaybackFailure::NoOutput).failure_reason(), "no_output");
}

} // namespace
} // namespace vorna::core

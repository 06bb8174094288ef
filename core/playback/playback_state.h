// The media player's playback as a small state machine: every control (play
// button, skip buttons, seek bar, scripted steps) goes through apply_command,
// which updates the state and says what the player must do, so that all of
// them behave alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorna::core {

enum class PlaybackFailure : std::uint8_t { NoDecoder = 0, Unreadable = 1, NoOutput = 2 };

struct PlaybackStatus {
    enum class Kind : std::uint8_t { Failed = 0, Ready = 1, Playing = 2, Paused = 3, Ended = 4 };
    Kind kind = Kind::Ready;
    PlaybackFailure failure = PlaybackFailure::NoDecoder; // meaningful when failed

    static PlaybackStatus failed(PlaybackFailure why) { return {Kind::Failed, why}; }
    // "failed", "ready", "playing", "paused" or "ended": the names scripted runs see.
    std::string_view reported_name() const;
    // "no_decoder", "unreadable" or "no_output" when failed; none otherwise.
    std::optional<std::string_view> failure_reason() const;
    bool operator==(const PlaybackStatus& other) const {
        return kind == other.kind && (kind != Kind::Failed || failure == other.failure);
    }
};

// The numbers are the player's command codes.
enum class PlayerCommand : std::uint8_t { Toggle = 0, Pause = 1, Restart = 2, Skip = 3, Seek = 4, SeekFraction = 5 };

struct PlaybackAction {
    enum class Kind : std::uint8_t { Play = 0, Stop = 1 };
    Kind kind = Kind::Stop;
    std::uint64_t generation = 0; // play only
    double position = 0;          // play only: seconds to start from

    static PlaybackAction play(std::uint64_t generation, double position) { return {Kind::Play, generation, position}; }
    static PlaybackAction stop() { return {}; }
    bool operator==(const PlaybackAction&) const = default;
};

struct PlaybackState {
    std::optional<double> start_at; // where "from the start" begins; absent means 0
    std::optional<double> duration; // known once probed
    double position = 0;
    std::uint64_t generation = 0; // of the latest play action
    PlaybackStatus status;

    // At most one action. The value is seconds (skip, seek) or a fraction of
    // the duration (seek to fraction); toggle and pause ignore it.
    std::vector<PlaybackAction> apply_command(PlayerCommand command, double value);
    std::vector<PlaybackAction> seek_to(double seconds);

private:
    double start() const { return start_at.value_or(0.0); }
    PlaybackAction play_from_position();
};

} // namespace vorna::core

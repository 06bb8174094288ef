#include "core/playback/playback_state.h"

#include <algorithm>
#include <cmath>

namespace vorna::core {

std::string_view PlaybackStatus::reported_name() const {
    switch (kind) {
    case Kind::Failed: return "failed";
    case Kind::Ready: return "ready";
    case Kind::Playing: return "playing";
    case Kind::Paused: return "paused";
    case Kind::Ended: return "ended";
    }
    return "ready";
}

std::optional<std::string_view> PlaybackStatus::failure_reason() const {
    if (kind != Kind::Failed) return std::nullopt;
    switch (failure) {
    case PlaybackFailure::NoDecoder: return "no_decoder";
    case PlaybackFailure::Unreadable: return "unreadable";
    case PlaybackFailure::NoOutput: return "no_output";
    }
    return "no_decoder";
}

PlaybackAction PlaybackState::play_from_position() {
    ++generation;
    status = {PlaybackStatus::Kind::Playing};
    return PlaybackAction::play(generation, position);
}

std::vector<PlaybackAction> PlaybackState::apply_command(PlayerCommand command, double value) {
    using Kind = PlaybackStatus::Kind;
    switch (command) {
    case PlayerCommand::Toggle:
        if (status.kind == Kind::Playing) {
            status = {Kind::Paused};
            return {PlaybackAction::stop()};
        }
        if (status.kind == Kind::Ended || (duration && position >= *duration)) position = start();
        return {play_from_position()};
    case PlayerCommand::Pause:
        if (status.kind != Kind::Playing) return {};
        status = {Kind::Paused};
        return {PlaybackAction::stop()};
    case PlayerCommand::Restart: return seek_to(start());
    case PlayerCommand::Skip: return seek_to(position + value);
    case PlayerCommand::Seek: return seek_to(value);
    case PlayerCommand::SeekFraction:
        if (!std::isfinite(value) || !duration) return {};
        return seek_to(std::clamp(value, 0.0, 1.0) * *duration);
    }
    return {};
}

std::vector<PlaybackAction> PlaybackState::seek_to(double seconds) {
    using Kind = PlaybackStatus::Kind;
    double target = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    if (duration) target = std::min(target, *duration);
    position = target;
    switch (status.kind) {
    case Kind::Playing:
        if (duration && position >= *duration) {
            status = {Kind::Ended};
            return {PlaybackAction::stop()};
        }
        return {play_from_position()};
    case Kind::Ready:
    case Kind::Paused: return {};
    case Kind::Ended:
    case Kind::Failed: status = {Kind::Paused}; return {};
    }
    return {};
}

} // namespace vorna::core

#include "ui/player/media_player_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/app/launcher_texts.h"

namespace vorna::ui {
namespace {

// The player's texts in the launcher table.
enum PlayerText : std::uint8_t {
    group_text = 79,
    play_text = 80,
    pause_text = 81,
    play_again_text = 82,
    back_to_segment_text = 83,
    back_to_start_text = 84,
    back_text = 85,
    forward_text = 86,
    seek_text = 87,
    moment_template = 88,
    no_decoder_text = 89,
    unreadable_text = 90,
    no_output_text = 91,
};

// How long after the moment the matched segment is taken to run.
constexpr double segment_length = 20;

std::string text_of(core::UiLanguage language, std::uint8_t id) {
    return std::string(core::launcher_text(language, id));
}

float fraction_of(double part, double whole) { return static_cast<float>(std::clamp(part / whole, 0.0, 1.0)); }

} // namespace

std::string media_time_text(double seconds) {
    std::uint64_t whole = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        whole = seconds >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                   : static_cast<std::uint64_t>(seconds);
    }
    char out[64];
    const auto h = static_cast<unsigned long long>(whole / 3600);
    const auto m = static_cast<unsigned long long>(whole / 60 % 60);
    const auto s = static_cast<unsigned long long>(whole % 60);
    if (whole < 3600)
        std::snprintf(out, sizeof out, "%llu:%02llu", static_cast<unsigned long long>(whole / 60), s);
    else
        std::snprintf(out, sizeof out, "%llu:%02llu:%02llu", h, m, s);
    return out;
}

MediaPlayerLabels media_time_label(const core::PlaybackState& state, core::MediaKind kind, core::UiLanguage language) {
    using Kind = core::PlaybackStatus::Kind;
    MediaPlayerLabels labels;
    labels.duration = state.duration;
    labels.position = state.position;
    labels.value = state.duration ? media_time_text(state.position) + " / " + media_time_text(*state.duration)
                                  : media_time_text(state.position);
    labels.group = text_of(language, group_text);
    labels.seek = text_of(language, seek_text);
    labels.back = text_of(language, back_text);
    labels.forward = text_of(language, forward_text);
    const Kind now = state.status.kind;
    labels.toggle = text_of(language, now == Kind::Playing ? pause_text : now == Kind::Ended ? play_again_text : play_text);
    if (state.start_at) {
        const double start = *state.start_at;
        double end = start + segment_length;
        if (state.duration) end = std::min(end, std::max(*state.duration, start));
        std::string label = text_of(language, moment_template);
        const std::string range = media_time_text(start) + "~" + media_time_text(end);
        for (std::size_t at = label.find("{range}"); at != std::string::npos; at = label.find("{range}", at + range.size()))
            label.replace(at, 7, range);
        labels.moment_label = std::move(label);
        if (state.duration && *state.duration > 0)
            labels.moment_band = std::pair{fraction_of(start, *state.duration), fraction_of(end, *state.duration)};
    }
    if (state.duration && *state.duration > 0) labels.fraction = fraction_of(state.position, *state.duration);
    labels.restart = text_of(language, state.start_at ? back_to_segment_text : back_to_start_text);
    if (now == Kind::Failed) {
        switch (state.status.failure) {
        case core::PlaybackFailure::NoDecoder: labels.failure_text = text_of(language, no_decoder_text); break;
        case core::PlaybackFailure::Unreadable: labels.failure_text = text_of(language, unreadable_text); break;
        case core::PlaybackFailure::NoOutput: labels.failure_text = text_of(language, no_output_text); break;
        }
    }
    labels.is_video = kind == core::MediaKind::Video;
    labels.playing = now == Kind::Playing;
    return labels;
}

} // namespace vorna::ui

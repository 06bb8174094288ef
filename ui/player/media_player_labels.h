// What the media player says in words, worked out from its state at every
// redraw and every scripted read: the time text, the names of the controls,
// the line that tells where the match lies, the failure line, and the played
// part and matched band of the seek bar as fractions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/entry/file_kind.h"
#include "core/playback/playback_state.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

struct MediaPlayerLabels {
    std::optional<double> duration;
    std::string group;
    std::string toggle;
    std::string value;
    std::string seek;
    std::string restart;
    std::string back;
    std::string forward;
    std::optional<std::string> moment_label;
    std::optional<std::string> failure_text;
    std::optional<float> fraction;
    double position = 0;
    std::optional<std::pair<float, float>> moment_band;
    bool is_video = false;
    bool playing = false;
};

// "0:07", "12:05", "1:02:03"; a negative or non-finite time reads 0:00.
std::string media_time_text(double seconds);

MediaPlayerLabels media_time_label(const core::PlaybackState& state, core::MediaKind kind, core::UiLanguage language);

} // namespace vorna::ui

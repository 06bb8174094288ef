// The audio or video file a search hit hands to the player.
#pragma once

#include <optional>
#include <string>

#include "core/entry/file_kind.h"

namespace vorna::ui {

struct MediaItem {
    std::optional<double> moment; // where the match lies, seconds; finite and not negative
    std::string path;
    core::MediaKind kind = core::MediaKind::Audio;
    bool operator==(const MediaItem&) const = default;
};

} // namespace vorna::ui

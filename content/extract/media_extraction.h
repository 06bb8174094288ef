// What the index keeps of sound and video files: embedding vectors of
// scenes, sound windows and transcript chunks with their places, the slots
// those answer for, and the body text (text seen in scenes, speech).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"

namespace vorna::content {

enum class FragmentKind : std::uint8_t { transcript_chunk = 0, picture = 1, video_scene = 2, sound_window = 3 };

struct MediaFragment {
    double seconds = 0.0;
    FragmentKind kind = FragmentKind::video_scene;
    std::vector<float> vector;
    bool operator==(const MediaFragment&) const = default;
};

// A (kind, window) pair whose stored fragments the result replaces.
struct FragmentSlot {
    FragmentKind kind = FragmentKind::video_scene;
    double window = 0.0;
    bool operator==(const FragmentSlot&) const = default;
};

struct MediaExtraction {
    std::vector<MediaFragment> fragments;
    std::vector<FragmentSlot> slots;
    std::vector<double> fragment_windows; // one per fragment
    std::optional<std::string> text;
    bool incomplete = false; // some frame, window or chunk failed
};

// The engines of one extraction; all but the media tools may be absent.
struct MediaEngines {
    const MediaTools& tools;
    const TextRecognizer* recognizer = nullptr;
    const Embedder* embedder = nullptr;
    const Transcriber* transcriber = nullptr;
};

// Probes the file and runs the video, transcription, sound and transcript
// phases that its streams and the present engines allow. Nothing when the
// probe finds no stream; an empty result once `cancel` is set.
std::optional<MediaExtraction> extract_media(const MediaEngines& engines, std::string_view path, bool is_video,
                                             const std::atomic<bool>& cancel);

// NFKC, white space collapsed to single spaces and trimmed; nothing when
// fewer than three letters or digits remain.
std::optional<std::string> clean_recognized_text(std::string_view text);

} // namespace vorna::content

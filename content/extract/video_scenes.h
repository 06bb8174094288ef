// The video phase of media extraction: tiny frames sampled along the video
// find its distinct scenes; up to 96 of them are grabbed whole, embedded as
// pictures and read for visible text.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_extraction.h"

namespace vorna::content {

// Gray levels of the 96 × 54 pixels, and the mean colour of each cell of a
// 4 × 4 grid (three bytes a cell).
struct FrameSignature {
    std::string gray;
    std::string colors;
};

std::vector<double> video_sample_times(double length_seconds);

// Nothing unless `rgb` is exactly one 96 × 54 RGB frame.
std::optional<FrameSignature> frame_signature(std::string_view rgb);

enum class PhaseEnd { finished, cancelled };

// Adds scene fragments, windows and slots to `result`; `scene_text` gets
// the recognised texts joined by line breaks, or stays empty.
PhaseEnd run_video_phase(const MediaEngines& engines, const Embedder* media_embedder, std::string_view path,
                         double length_seconds, const std::atomic<bool>& cancel, MediaExtraction& result,
                         std::optional<std::string>& scene_text);

} // namespace vorna::content

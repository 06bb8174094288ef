#include "content/extract/frame_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorna::content {

namespace {

constexpr float near_copy_threshold = 0.002f;

float frame_difference(const KeptFrame& kept, const FrameSample& candidate) {
    const std::size_t common = std::min(kept.pixels.size(), candidate.pixels.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < common; ++i) {
        const int a = static_cast<unsigned char>(kept.pixels[i]);
        const int b = static_cast<unsigned char>(candidate.pixels[i]);
        if (std::abs(a - b) >= 25) ++changed;
    }
    // An empty kept frame divides by zero: the ratio is then not a number
    // and, like a missing signature below, does not count.
    const float ratio = static_cast<float>(changed) / static_cast<float>(kept.pixels.size());
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 48; ++i) {
        const int a = i < kept.signature.size() ? static_cast<unsigned char>(kept.signature[i]) : 0;
        const int b = i < candidate.signature.size() ? static_cast<unsigned char>(candidate.signature[i]) : 0;
        sum += static_cast<std::uint32_t>(std::abs(a - b));
    }
    const float sig = static_cast<float>(sum) / 48.0f / 255.0f;
    if (std::isnan(sig)) return ratio;
    if (std::isnan(ratio)) return sig;
    return std::max(ratio, sig);
}

} // namespace

void keep_distinct_frame(std::vector<KeptFrame>& kept, FrameSample candidate, double seconds) {
    for (const auto& frame : kept)
        if (frame_difference(frame, candidate) < near_copy_threshold) return;
    kept.push_back({seconds, std::move(candidate.pixels), std::move(candidate.signature)});
}

std::vector<double> spread_frame_times(const std::vector<KeptFrame>& kept, std::size_t limit) {
    const std::size_t count = kept.size();
    std::vector<double> times;
    if (count == 0 || limit == 0) return times;
    if (limit >= count) {
        for (const auto& frame : kept)
            times.push_back(frame.seconds);
        return times;
    }
    if (limit == 1) return {kept.front().seconds};
    for (std::size_t j = 0; j < limit; ++j)
        times.push_back(kept[j * (count - 1) / (limit - 1)].seconds);
    return times;
}

} // namespace vorna::content

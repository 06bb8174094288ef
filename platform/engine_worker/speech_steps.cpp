#include "platform/engine_worker/speech_steps.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "core/naming/white_space.h"

namespace vorna::platform {
namespace {

constexpr double minimum_speech_seconds = 1.0;
constexpr double minimum_strong_seconds = 0.5;
constexpr float strong_probability = 0.8f;

// Seconds as a sample index, halves away from zero, within [0, count].
std::size_t sample_at(double seconds, std::size_t count) {
    const double at = std::round(seconds * speech_sample_rate);
    if (!(at > 0)) return 0;
    if (at >= static_cast<double>(count)) return count;
    return static_cast<std::size_t>(at);
}

} // namespace

bool speech_gate(std::span<const SpeechSegment> segments, std::span<const float> probabilities,
                 std::size_t sample_count) {
    double speech_seconds = 0;
    for (const SpeechSegment& segment : segments) speech_seconds += std::max(segment.end - segment.start, 0.0);
    const auto strong = std::count_if(probabilities.begin(), probabilities.end(),
                                      [](float probability) { return probability >= strong_probability; });
    const double frame_seconds = static_cast<double>(sample_count) / speech_sample_rate /
                                 static_cast<double>(std::max<std::size_t>(probabilities.size(), 1));
    return speech_seconds >= minimum_speech_seconds &&
           static_cast<double>(strong) * frame_seconds >= minimum_strong_seconds;
}

std::vector<float> speech_buffer(std::span<const SpeechSegment> segments, std::span<const float> samples) {
    std::vector<float> buffer;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        const std::size_t from = sample_at(segments[i].start, samples.size());
        const std::size_t to = sample_at(last ? segments[i].end : segments[i].end + 0.1, samples.size());
        if (from >= to) continue;
        if (!buffer.empty()) buffer.insert(buffer.end(), speech_gap_samples, 0.0f);
        buffer.insert(buffer.end(), samples.begin() + static_cast<std::ptrdiff_t>(from),
                      samples.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return buffer;
}

std::string join_transcript(std::span<const std::optional<std::string>> texts) {
    std::string transcript;
    for (const auto& text : texts) {
        if (!text) continue;
        const std::string clean = core::trim_white_space(base::utf8_lossy(*text));
        if (clean.empty()) continue;
        if (!transcript.empty()) transcript += ' ';
        transcript += clean;
    }
    return transcript;
}

bool speech_keep_going(const std::atomic<bool>& stop) { return !stop.load(std::memory_order_acquire); }

bool speech_should_abort(const std::atomic<bool>& stop) { return stop.load(std::memory_order_acquire); }

std::vector<float> speech_samples_as_floats(std::span<const std::int16_t> samples) {
    std::vector<float> floats(samples.size());
    std::transform(samples.begin(), samples.end(), floats.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample) * 3.0517578125e-05f; });
    return floats;
}

} // namespace vorna::platform

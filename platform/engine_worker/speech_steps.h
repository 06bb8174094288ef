// The steps of a transcription that need no model: the speech gate over the
// voice-activity result, the buffer of spoken stretches the recognizer gets,
// the transcript made of the recognizer's segment texts, and the two checks
// of the stop flag that the recognizer's callbacks make.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::platform {

inline constexpr int speech_sample_rate = 16'000;
// The voice-activity threshold a frame must reach to count towards a segment.
inline constexpr float speech_threshold = 0.3f;
// 0.1 seconds: sound kept after each stretch but the last, and silence put
// between stretches.
inline constexpr std::size_t speech_gap_samples = 1'600;

// One stretch of speech the voice-activity detection found, in seconds.
struct SpeechSegment {
    double start = 0;
    double end = 0;
    bool operator==(const SpeechSegment&) const = default;
};

// Whether the sound holds enough confident speech to be worth recognizing:
// at least one second in the segments, and at least half a second of frames
// whose probability reaches 0.8.
bool speech_gate(std::span<const SpeechSegment> segments, std::span<const float> probabilities,
                 std::size_t sample_count);

// The spoken stretches of the samples, in order, each but the last with 0.1 s
// of the sound after it, 0.1 s of silence between them; cut at the end of
// the sound.
std::vector<float> speech_buffer(std::span<const SpeechSegment> segments, std::span<const float> samples);

// The segment texts (none counts as empty) as one line: each made valid
// UTF-8, trimmed, empty ones left out, one space between.
std::string join_transcript(std::span<const std::optional<std::string>> texts);

// The recognizer asks the first whether to go on, the second whether to
// abort; both read the transcription's stop flag.
bool speech_keep_going(const std::atomic<bool>& stop);
bool speech_should_abort(const std::atomic<bool>& stop);

// The samples as floats in [-1, 1).
std::vector<float> speech_samples_as_floats(std::span<const std::int16_t> samples);

} // namespace vorna::platform

// The sound phases of media extraction: speech transcribed in one-minute
// windows, the sound itself embedded in 20-second windows when there is no
// speech, and the transcript embedded in chunks of about 250 characters.
// Silent windows never reach an engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_extraction.h"
#include "content/extract/video_scenes.h"

namespace vorna::content {

std::vector<double> sound_window_starts(double length_seconds);

// Clips shorter than five seconds: the loud core repeated, with 0.1 s of
// silence between, to at least five seconds.
std::vector<std::int16_t> loop_short_clip(std::vector<std::int16_t> samples);

// A 16 kHz mono 16-bit PCM WAV file image.
std::string wav_bytes(std::span<const std::int16_t> samples);

// The index of the first 0.1-second chunk whose level reaches 0.001, or
// nothing when the samples are silent.
std::optional<std::size_t> first_loud_chunk(std::span<const std::int16_t> samples);

// The transcript of the first two hours of sound, or nothing.
std::optional<std::string> transcribe_sound(const MediaEngines& engines, std::string_view path, double length_seconds,
                                            const std::atomic<bool>& cancel);

// Sound windows: only their slots when a transcript stands for the sound,
// embedded fragments otherwise.
void add_sound_windows(const MediaEngines& engines, const Embedder& media_embedder, std::string_view path,
                       double length_seconds, bool has_transcript, const std::atomic<bool>& cancel,
                       MediaExtraction& result);

// Transcript chunks as kind-0 fragments, or the single slot (0, 0) for a
// transcript of at most 250 characters.
PhaseEnd add_transcript_chunks(const Embedder& embedder, std::string_view transcript, const std::atomic<bool>& cancel,
                               MediaExtraction& result);

} // namespace vorna::content

#include "content/extract/sound_fragments.h"

#include <cmath>
#include <cstdlib>

#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

constexpr std::size_t chunk_samples = 1'600;          // 0.1 s
constexpr std::size_t short_clip_samples = 80'000;    // 5 s
constexpr std::size_t sound_window_samples = 320'000; // 20 s
constexpr double transcription_window = 60.0;
constexpr double transcription_limit = 7'200.0;
constexpr std::size_t transcript_budget = 64'000;
constexpr std::size_t transcript_chunk_chars = 250;

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::vector<double> sound_window_starts(double length) {
    if (!std::isfinite(length) || length <= 0.0) return {};
    if (length <= 20.0) return {0.0};
    const double span = length - 20.0;
    auto n = static_cast<std::size_t>(std::ceil(span / 10.0 - 0.000001)) + 1;
    n = std::clamp<std::size_t>(n, 2, 360);
    std::vector<double> starts;
    starts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        starts.push_back(static_cast<double>(i) * span / static_cast<double>(n - 1));
    return starts;
}

std::optional<std::size_t> first_loud_chunk(std::span<const std::int16_t> samples) {
    for (std::size_t start = 0, index = 0; start < samples.size(); start += chunk_samples, ++index) {
        const std::size_t end = std::min(samples.size(), start + chunk_samples);
        double sum = 0.0;
        for (std::size_t i = start; i < end; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        const double level = std::sqrt(sum / static_cast<double>(end - start)) / 32'768.0;
        if (level >= 0.001) return index;
    }
    return std::nullopt;
}

std::vector<std::int16_t> loop_short_clip(std::vector<std::int16_t> samples) {
    if (samples.empty() || samples.size() >= short_clip_samples) return samples;
    auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) > 100; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return samples;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const std::vector<std::int16_t> core(first, last);
    std::vector<std::int16_t> out = core;
    while (out.size() < short_clip_samples) {
        out.insert(out.end(), chunk_samples, 0);
        out.insert(out.end(), core.begin(), core.end());
    }
    return out;
}

std::string wav_bytes(std::span<const std::int16_t> samples) {
    const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    out.reserve(44 + data_size);
    put_le(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, sound_sample_rate, 4);
    put_le(out, sound_sample_rate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_size, 4);
    for (std::int16_t s : samples)
        put_le(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

std::optional<std::string> transcribe_sound(const MediaEngines& engines, std::string_view path, double length_seconds,
                                            const std::atomic<bool>& cancel) {
    const double limit = std::min(length_seconds, transcription_limit);
    if (!(limit > 0.0)) return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t budget = 0;
    double start = 0.0;
    do {
        if (cancel.load(std::memory_order_acquire)) break;
        const auto samples =
            engines.tools.decode_audio(path, start, std::min(length_seconds - start, transcription_window));
        if (samples && first_loud_chunk(*samples)) {
            if (auto text = engines.transcriber->transcribe(*samples, cancel)) {
                if (auto clean = clean_recognized_text(*text)) {
                    budget += base::char_count(*clean) + 1;
                    pieces.push_back(std::move(*clean));
                }
            }
        }
        start += transcription_window;
    } while (start < limit && budget < transcript_budget);
    if (pieces.empty()) return std::nullopt;
    std::string transcript;
    for (const auto& piece : pieces) {
        if (!transcript.empty()) transcript += ' ';
        transcript += piece;
    }
    return transcript;
}

void add_sound_windows(const MediaEngines& engines, const Embedder& media_embedder, std::string_view path,
                       double length_seconds, bool has_transcript, const std::atomic<bool>& cancel,
                       MediaExtraction& result) {
    for (double s : sound_window_starts(length_seconds)) {
        if (has_transcript) {
            result.slots.push_back({FragmentKind::sound_window, s});
            continue;
        }
        if (cancel.load(std::memory_order_acquire)) return;
        const auto samples = engines.tools.decode_audio(path, s, std::min(length_seconds - s, 20.0));
        if (!samples || samples->size() > sound_window_samples) {
            result.incomplete = true;
            continue;
        }
        const auto loud = first_loud_chunk(*samples);
        if (!loud) {
            result.slots.push_back({FragmentKind::sound_window, s});
            continue;
        }
        const double offset = static_cast<double>(*loud) * 0.1;
        const auto clip = loop_short_clip(*samples);
        auto vector = media_embedder.embed_media(MediaInputKind::sound, wav_bytes(clip));
        if (!vector) {
            result.incomplete = true;
            continue;
        }
        result.fragments.push_back({s + offset, FragmentKind::sound_window, std::move(*vector)});
        result.fragment_windows.push_back(s);
        result.slots.push_back({FragmentKind::sound_window, s});
    }
}

PhaseEnd add_transcript_chunks(const Embedder& embedder, std::string_view transcript, const std::atomic<bool>& cancel,
                               MediaExtraction& result) {
    if (base::char_count(transcript) <= transcript_chunk_chars) {
        result.slots.push_back({FragmentKind::transcript_chunk, 0.0});
        return PhaseEnd::finished;
    }
    std::vector<std::string> chunks;
    std::string chunk;
    std::size_t chunk_chars = 0;
    std::string word;
    auto end_word = [&] {
        if (word.empty()) return;
        const std::size_t word_chars = base::char_count(word);
        if (chunk.empty() || chunk_chars + 1 + word_chars <= transcript_chunk_chars) {
            if (!chunk.empty()) {
                chunk += ' ';
                ++chunk_chars;
            }
        } else {
            chunks.push_back(std::move(chunk));
            chunk.clear();
            chunk_chars = 0;
        }
        chunk += word;
        chunk_chars += word_chars;
        word.clear();
    };
    for (char32_t c : core::to_code_points(transcript)) {
        if (core::is_white_space(c))
            end_word();
        else
            base::append_utf8(word, c);
    }
    end_word();
    if (!chunk.empty()) chunks.push_back(std::move(chunk));

    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (cancel.load(std::memory_order_acquire)) return PhaseEnd::cancelled;
        const auto seconds = static_cast<double>(i);
        auto vector = embedder.embed_document(chunks[i]);
        if (!vector) {
            result.incomplete = true;
            continue;
        }
        result.fragments.push_back({seconds, FragmentKind::transcript_chunk, std::move(*vector)});
        result.fragment_windows.push_back(seconds);
        result.slots.push_back({FragmentKind::transcript_chunk, seconds});
    }
    return PhaseEnd::finished;
}

} // namespace vorna::content

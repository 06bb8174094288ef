// The decoder thread of a playback: a file's sound as interleaved float
// samples at the output's rate and channel count, pushed into the sample
// ring. The source is the built-in decoder over the opened file, or the
// standard output of an ffmpeg child that already delivers that form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "base/unique_fd.h"
#include "platform/playback/playback_shared.h"

namespace vorna::platform::playback {

// The container reader and codec decoder of one audio track of a file.
class BuiltinDecoder {
public:
    // None when the file's container or codec is not one the decoder knows,
    // or its first known audio track states no sample rate. The extension
    // is a hint; a start past 0 seeks there (a failed seek is ignored).
    static std::unique_ptr<BuiltinDecoder> open(base::UniqueFd file, std::string_view extension, double start);
    ~BuiltinDecoder();
    BuiltinDecoder(const BuiltinDecoder&) = delete;
    BuiltinDecoder& operator=(const BuiltinDecoder&) = delete;

    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint16_t channels() const { return channels_; }
    std::optional<double> duration() const { return duration_; }
    double start() const { return start_; }

    struct Block {
        double seconds = 0;          // the packet's time
        std::vector<float> samples;  // interleaved, channels() a frame
        std::uint16_t channels = 0;
    };
    // The next decoded block of the track; none at the end or on an error
    // other than a malformed packet, which is skipped.
    std::optional<Block> next_block();

    struct Parts;

private:
    BuiltinDecoder() = default;
    std::unique_ptr<Parts> parts_;
    std::uint32_t sample_rate_ = 0;
    std::uint16_t channels_ = 0;
    std::optional<double> duration_;
    double start_ = 0;
};

using DecoderSource = std::variant<std::unique_ptr<BuiltinDecoder>, base::UniqueFd>;

// Puts all samples into the ring, sleeping while it is full until the
// output has played half of it; false when the playback stopped first.
bool push_samples(PlaybackShared& shared, std::span<const float> samples);

// The frames with `to` channels: the mean for mono, channel k from channel k
// (0 when missing), or the one channel repeated. Incomplete frames go.
std::vector<float> map_channels(std::span<const float> samples, std::uint16_t from, std::uint16_t to);

// Linear interpolation from one rate to another, carrying the last frame
// from block to block so there is no gap between them.
class LinearResampler {
public:
    LinearResampler(std::uint32_t from_rate, std::uint32_t to_rate, std::uint16_t channels);
    bool needed() const { return needed_; }
    std::vector<float> process(std::span<const float> frames);

private:
    double ratio_ = 1;
    bool needed_ = false;
    std::uint16_t channels_ = 1;
    double position_ = 0;
    std::vector<float> carried_;
};

// Decodes the source into the ring until it ends or the playback stops;
// always sets audio_done.
void run_decoder(DecoderSource source, PlaybackShared& shared, std::uint32_t output_rate,
                 std::uint16_t output_channels);
std::thread spawn_decoder_thread(DecoderSource source, std::shared_ptr<PlaybackShared> shared,
                                 std::uint32_t output_rate, std::uint16_t output_channels);

} // namespace vorna::platform::playback

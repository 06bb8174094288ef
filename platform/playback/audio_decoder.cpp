#include "platform/playback/audio_decoder.h"

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/utf8.h"
#include "platform/playback/av_library.h"

namespace vorna::platform::playback {

namespace {

constexpr int reader_buffer_size = 64 * 1024;

int read_file_packet(void* opaque, std::uint8_t* buffer, int size) {
    const int fd = *static_cast<int*>(opaque);
    while (true) {
        const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return AVERROR(errno);
        if (got == 0) return AVERROR_EOF;
        return static_cast<int>(got);
    }
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    return ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
}

// One sample of the block as a float in ±1.
float sample_at(const AvLibrary& av, const AVFrame& frame, int channel, int index, int channels) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av.av_sample_fmt_is_planar(format) != 0;
    const std::uint8_t* data = planar ? frame.extended_data[channel] : frame.extended_data[0];
    const int at = planar ? index : index * channels + channel;
    switch (av.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return (float(data[at]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16:
        return float(reinterpret_cast<const std::int16_t*>(data)[at]) / 32'768.0f;
    case AV_SAMPLE_FMT_S32:
        return float(double(reinterpret_cast<const std::int32_t*>(data)[at]) / 2'147'483'648.0);
    case AV_SAMPLE_FMT_S64:
        return float(double(reinterpret_cast<const std::int64_t*>(data)[at]) / 9'223'372'036'854'775'808.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[at];
    case AV_SAMPLE_FMT_DBL:
        return float(reinterpret_cast<const double*>(data)[at]);
    default:
        return 0.0f;
    }
}

// The block as interleaved floats; the common float and 16-bit forms go
// plane by plane, the rest sample by sample.
void copy_samples(const AvLibrary& av, const AVFrame& frame, int channels, std::vector<float>& out) {
    const int count = frame.nb_samples;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    if (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_S16P) {
        for (int c = 0; c < channels; ++c) {
            float* to = out.data() + c;
            if (format == AV_SAMPLE_FMT_FLTP) {
                const auto* from = reinterpret_cast<const float*>(frame.extended_data[c]);
                for (int i = 0; i < count; ++i)
                    to[std::size_t(i) * channels] = from[i];
            } else {
                const auto* from = reinterpret_cast<const std::int16_t*>(frame.extended_data[c]);
                for (int i = 0; i < count; ++i)
                    to[std::size_t(i) * channels] = float(from[i]) / 32'768.0f;
            }
        }
        return;
    }
    if (format == AV_SAMPLE_FMT_FLT) {
        std::memcpy(out.data(), frame.extended_data[0], out.size() * sizeof(float));
        return;
    }
    if (format == AV_SAMPLE_FMT_S16) {
        const auto* from = reinterpret_cast<const std::int16_t*>(frame.extended_data[0]);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = float(from[i]) / 32'768.0f;
        return;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] = sample_at(av, frame, c, i, channels);
}

} // namespace

struct BuiltinDecoder::Parts {
    const AvLibrary& av;
    base::UniqueFd file;
    int fd = -1;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVRational time_base{0, 1};
    bool draining = false;

    ~Parts() {
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
        if (io != nullptr) {
            av.av_freep(&io->buffer);
            av.avio_context_free(&io);
        }
    }
};

BuiltinDecoder::~BuiltinDecoder() = default;

std::unique_ptr<BuiltinDecoder> BuiltinDecoder::open(base::UniqueFd file, std::string_view extension, double start) {
    // Without the media libraries no file is one the decoder knows.
    const std::expected<const AvLibrary*, std::string> library = av_library();
    if (!library) return nullptr;
    const AvLibrary& av = **library;
    std::unique_ptr<BuiltinDecoder> decoder(new BuiltinDecoder());
    auto parts = std::unique_ptr<Parts>(new Parts{.av = av, .file = std::move(file)});
    parts->fd = parts->file.get();
    auto* buffer = static_cast<std::uint8_t*>(av.av_malloc(reader_buffer_size));
    if (buffer == nullptr) return nullptr;
    parts->io = av.avio_alloc_context(buffer, reader_buffer_size, 0, &parts->fd, read_file_packet, nullptr, seek_file);
    if (parts->io == nullptr) {
        av.av_free(buffer);
        return nullptr;
    }
    parts->format = av.avformat_alloc_context();
    if (parts->format == nullptr) return nullptr;
    parts->format->pb = parts->io;
    parts->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The probe weighs the name's extension; the name opens nothing, the
    // reader works on the descriptor.
    const std::string hint = "input." + (base::is_valid_utf8(extension) ? std::string(extension) : std::string());
    if (av.avformat_open_input(&parts->format, hint.c_str(), nullptr, nullptr) < 0) {
        parts->format = nullptr; // freed by the failed open
        return nullptr;
    }
    if (av.avformat_find_stream_info(parts->format, nullptr) < 0) return nullptr;

    const AVCodec* codec = nullptr;
    for (unsigned i = 0; i < parts->format->nb_streams; ++i) {
        const AVCodecParameters* params = parts->format->streams[i]->codecpar;
        if (params->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        codec = av.avcodec_find_decoder(params->codec_id);
        // A track without a sample rate counts as no track: the decoder
        // cannot place or resample its sound.
        if (codec != nullptr && params->sample_rate > 0) {
            parts->stream = static_cast<int>(i);
            break;
        }
        codec = nullptr;
    }
    if (parts->stream < 0) return nullptr;
    const AVStream* stream = parts->format->streams[parts->stream];
    decoder->sample_rate_ = static_cast<std::uint32_t>(stream->codecpar->sample_rate);
    decoder->channels_ = static_cast<std::uint16_t>(std::max(stream->codecpar->ch_layout.nb_channels, 0));
    parts->time_base = stream->time_base;
    if (stream->duration > 0 && stream->time_base.den > 0) {
        decoder->duration_ = double(stream->duration) * av_q2d(stream->time_base);
    } else if (parts->format->duration > 0) {
        decoder->duration_ = double(parts->format->duration) / AV_TIME_BASE;
    }
    decoder->start_ = start;
    if (start > 0 && stream->time_base.num > 0) {
        const auto target = static_cast<std::int64_t>(start / av_q2d(stream->time_base));
        (void)av.av_seek_frame(parts->format, parts->stream, target, AVSEEK_FLAG_BACKWARD);
    }
    parts->codec = av.avcodec_alloc_context3(codec);
    if (parts->codec == nullptr || av.avcodec_parameters_to_context(parts->codec, stream->codecpar) < 0 ||
        av.avcodec_open2(parts->codec, codec, nullptr) < 0)
        return nullptr;
    parts->packet = av.av_packet_alloc();
    parts->frame = av.av_frame_alloc();
    if (parts->packet == nullptr || parts->frame == nullptr) return nullptr;
    decoder->parts_ = std::move(parts);
    return decoder;
}

std::optional<BuiltinDecoder::Block> BuiltinDecoder::next_block() {
    Parts& p = *parts_;
    const AvLibrary& av = p.av;
    while (true) {
        const int received = av.avcodec_receive_frame(p.codec, p.frame);
        if (received == 0) {
            const int channels = p.frame->ch_layout.nb_channels;
            if (channels <= 0) continue;
            if (channels_ == 0) channels_ = static_cast<std::uint16_t>(channels);
            Block block;
            block.channels = static_cast<std::uint16_t>(channels);
            const std::int64_t stamp =
                p.frame->best_effort_timestamp != AV_NOPTS_VALUE ? p.frame->best_effort_timestamp : p.frame->pts;
            block.seconds = stamp == AV_NOPTS_VALUE ? 0.0
                            : p.time_base.den > 0   ? double(stamp) * av_q2d(p.time_base)
                                                    : double(stamp) / sample_rate_;
            block.samples.resize(std::size_t(p.frame->nb_samples) * channels);
            copy_samples(av, *p.frame, channels, block.samples);
            av.av_frame_unref(p.frame);
            return block;
        }
        if (received == AVERROR_EOF) return std::nullopt;
        if (received != AVERROR(EAGAIN)) return std::nullopt;
        if (p.draining) return std::nullopt;
        // The decoder wants the next packet of the track.
        while (true) {
            const int read = av.av_read_frame(p.format, p.packet);
            if (read < 0) {
                p.draining = true;
                (void)av.avcodec_send_packet(p.codec, nullptr);
                break;
            }
            if (p.packet->stream_index != p.stream) {
                av.av_packet_unref(p.packet);
                continue;
            }
            const int sent = av.avcodec_send_packet(p.codec, p.packet);
            av.av_packet_unref(p.packet);
            if (sent == AVERROR_INVALIDDATA) continue; // a malformed packet is skipped
            if (sent < 0 && sent != AVERROR(EAGAIN)) return std::nullopt;
            break;
        }
    }
}

bool push_samples(PlaybackShared& shared, std::span<const float> samples) {
    const auto limit = std::size_t(shared.ring_limit);
    std::unique_lock lock(shared.ring_mutex);
    while (!samples.empty()) {
        if (shared.stop) return false;
        const std::size_t room = limit > shared.ring.size() ? limit - shared.ring.size() : 0;
        const std::size_t taken = std::min(room, samples.size());
        shared.ring.insert(shared.ring.end(), samples.begin(), samples.begin() + std::ptrdiff_t(taken));
        samples = samples.subspan(taken);
        // A full ring waits until the output has played half of it (it wakes
        // this thread then, and a stop does too); the bound only covers a
        // consumer that does not.
        if (!samples.empty())
            shared.ring_room.wait_for(lock, producer_wait_bound,
                                      [&] { return room_for_producer(shared.stop, shared.ring.size(), limit); });
    }
    return true;
}

std::vector<float> map_channels(std::span<const float> samples, std::uint16_t from, std::uint16_t to) {
    if (from == 0 || to == 0 || from == to) return {samples.begin(), samples.end()};
    const std::size_t frames = samples.size() / from;
    std::vector<float> mapped;
    mapped.reserve(frames * to);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = samples.data() + f * from;
        if (to == 1) {
            float sum = 0;
            for (std::uint16_t c = 0; c < from; ++c)
                sum += frame[c];
            mapped.push_back(sum / float(from));
        } else if (from == 1) {
            mapped.insert(mapped.end(), to, frame[0]);
        } else {
            for (std::uint16_t k = 0; k < to; ++k)
                mapped.push_back(k < from ? frame[k] : 0.0f);
        }
    }
    return mapped;
}

LinearResampler::LinearResampler(std::uint32_t from_rate, std::uint32_t to_rate, std::uint16_t channels)
    : ratio_(double(from_rate) / double(to_rate == 0 ? 1 : to_rate)), channels_(std::max<std::uint16_t>(channels, 1)) {
    needed_ = std::abs(ratio_ - 1.0) >= std::ldexp(1.0, -52);
}

std::vector<float> LinearResampler::process(std::span<const float> frames) {
    if (!needed_) return {frames.begin(), frames.end()};
    std::vector<float> source = std::move(carried_);
    source.insert(source.end(), frames.begin(), frames.begin() + std::ptrdiff_t(frames.size() / channels_ * channels_));
    const std::size_t n = source.size() / channels_;
    std::vector<float> out;
    out.reserve(std::size_t(double(n) / ratio_ + 2) * channels_);
    while (position_ + 1 < double(n)) {
        const auto i = static_cast<std::size_t>(position_);
        const float f = static_cast<float>(position_ - double(i));
        for (std::uint16_t c = 0; c < channels_; ++c) {
            const float a = source[i * channels_ + c];
            const float b = source[(i + 1) * channels_ + c];
            out.push_back(a + (b - a) * f);
        }
        position_ += ratio_;
    }
    if (n > 0) {
        carried_.assign(source.end() - channels_, source.end());
        position_ -= double(n - 1);
    }
    return out;
}

// About how many frames of output one resampled piece makes.
constexpr std::size_t resample_piece_frames = 16'384;

void run_decoder(DecoderSource source, PlaybackShared& shared, std::uint32_t output_rate,
                 std::uint16_t output_channels) {
    if (auto* pipe = std::get_if<base::UniqueFd>(&source)) {
        std::vector<char> buffer(std::size_t(std::max<std::uint16_t>(output_channels, 1)) * 16'384);
        std::string carry;
        std::vector<float> samples;
        while (!shared.stop) {
            const ssize_t got = ::read(pipe->get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            carry.append(buffer.data(), std::size_t(got));
            const std::size_t whole = carry.size() / 4;
            samples.resize(whole);
            std::memcpy(samples.data(), carry.data(), whole * 4);
            carry.erase(0, whole * 4);
            shared.decoded_samples.fetch_add(whole);
            if (!push_samples(shared, samples)) break;
        }
        pipe->reset();
    } else if (auto& decoder = std::get<std::unique_ptr<BuiltinDecoder>>(source); decoder && !shared.stop) {
        const std::uint32_t rate = decoder->sample_rate();
        std::optional<LinearResampler> resampler;
        while (!shared.stop) {
            auto block = decoder->next_block();
            if (!block) break;
            const std::uint16_t channels = block->channels;
            std::span<const float> samples = block->samples;
            const double skip_frames = std::round((decoder->start() - block->seconds) * rate);
            const std::size_t skip = skip_frames > 0 ? std::size_t(skip_frames) : 0;
            if (skip * channels >= samples.size()) continue;
            samples = samples.subspan(skip * channels);
            const std::uint16_t mapped_channels = output_channels == 0 ? channels : output_channels;
            std::vector<float> mapped = map_channels(samples, channels, output_channels);
            if (!resampler) resampler.emplace(rate, output_rate, mapped_channels);
            if (!resampler->needed()) {
                shared.decoded_samples.fetch_add(mapped.size());
                if (!push_samples(shared, mapped)) break;
                continue;
            }
            // A block is resampled a piece at a time: a file may declare a rate of a
            // few hertz, and one block of it would then become minutes of sound at once.
            const std::size_t piece_frames =
                std::max<std::size_t>(1, std::size_t(double(resample_piece_frames) * rate / output_rate));
            const std::size_t piece = piece_frames * std::max<std::uint16_t>(mapped_channels, 1);
            bool pushed = true;
            for (std::size_t at = 0; pushed && at < mapped.size(); at += piece) {
                const std::span<const float> part = std::span<const float>(mapped).subspan(at, std::min(piece, mapped.size() - at));
                const std::vector<float> produced = resampler->process(part);
                shared.decoded_samples.fetch_add(produced.size());
                pushed = push_samples(shared, produced);
            }
            if (!pushed) break;
        }
        decoder.reset();
    }
    shared.audio_done = true;
}

std::thread spawn_decoder_thread(DecoderSource source, std::shared_ptr<PlaybackShared> shared,
                                 std::uint32_t output_rate, std::uint16_t output_channels) {
    return std::thread(
        [source = std::move(source), shared = std::move(shared), output_rate, output_channels]() mutable {
            run_decoder(std::move(source), *shared, output_rate, output_channels);
        });
}

} // namespace vorna::platform::playback

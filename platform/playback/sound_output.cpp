#include "platform/playback/sound_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace vorna::platform::playback {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct OutputFormat {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::shared_ptr<PlaybackShared> shared;
};

// The one ready message from the consumer thread to start_output.
struct ReadyChannel {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::expected<OutputFormat, core::PlaybackFailure>> message;
    bool sender_gone = false;
    bool receiver_gone = false;

    // False when nobody waits for the message any more.
    bool send(std::expected<OutputFormat, core::PlaybackFailure> ready) {
        std::lock_guard lock(mutex);
        if (receiver_gone) return false;
        message = std::move(ready);
        changed.notify_all();
        return true;
    }
    void close_sender() {
        std::lock_guard lock(mutex);
        sender_gone = true;
        changed.notify_all();
    }
};

struct Consumer {
    std::shared_ptr<ReadyChannel> ready;
    std::shared_ptr<std::atomic<bool>> abandon;
    StopToken::Ptr token;
};

void sleep_for_monotonic(std::chrono::nanoseconds span) {
    const auto until = Clock::now() + span;
    // sleep_until on the steady clock resumes after interruptions by itself.
    std::this_thread::sleep_until(until);
}

void run_silent_clock(const Consumer& consumer) {
    if (*consumer.abandon) return;
    auto shared = std::make_shared<PlaybackShared>(std::uint64_t{silent_clock_rate} * silent_clock_channels);
    if (!consumer.ready->send(OutputFormat{silent_clock_rate, silent_clock_channels, shared})) return;
    const auto start = Clock::now();
    std::uint64_t accounted = 0;
    while (!*consumer.abandon && !shared->stop) {
        sleep_for_monotonic(10ms);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double frames = seconds * silent_clock_rate;
        const std::uint64_t target =
            frames <= 0 ? 0
                        : (frames >= double(std::numeric_limits<std::uint64_t>::max())
                               ? std::numeric_limits<std::uint64_t>::max()
                               : static_cast<std::uint64_t>(frames));
        advance_silent_clock(*shared, accounted, target);
    }
}

// ALSA's own messages go nowhere: a machine without a card is normal here.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

constexpr snd_pcm_format_t taken_formats[] = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE,
                                              SND_PCM_FORMAT_U16_LE};

// The default device set up for interleaved samples: 2 channels and 48 kHz
// where it takes them (else its nearest), the first format it takes.
struct OpenedPcm {
    snd_pcm_t* pcm = nullptr;
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    unsigned rate = 0;
    unsigned channels = 0;
    snd_pcm_uframes_t period = 0;
    ~OpenedPcm() {
        if (pcm != nullptr) snd_pcm_close(pcm);
    }
};

bool open_default_pcm(OpenedPcm& out) {
    snd_lib_error_set_handler(quiet_alsa);
    if (snd_pcm_open(&out.pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        out.pcm = nullptr;
        return false;
    }
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    if (snd_pcm_hw_params_any(out.pcm, params) < 0) return false;
    if (snd_pcm_hw_params_set_access(out.pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return false;
    for (snd_pcm_format_t format : taken_formats) {
        if (snd_pcm_hw_params_test_format(out.pcm, params, format) == 0) {
            out.format = format;
            break;
        }
    }
    if (out.format == SND_PCM_FORMAT_UNKNOWN || snd_pcm_hw_params_set_format(out.pcm, params, out.format) < 0)
        return false;
    out.channels = silent_clock_channels;
    if (snd_pcm_hw_params_set_channels_near(out.pcm, params, &out.channels) < 0) return false;
    out.rate = silent_clock_rate;
    if (snd_pcm_hw_params_set_rate_near(out.pcm, params, &out.rate, nullptr) < 0) return false;
    // Left to itself ALSA takes the smallest period and the largest buffer:
    // one-frame writes, and a clock that runs ahead of the sound by the whole
    // buffer (seconds on some cards, 1.6 GB on the null device). A tenth of a
    // second in quarters keeps the picture with the sound; a device that
    // cannot is left at its nearest.
    unsigned buffer_us = 100'000;
    unsigned period_us = 25'000;
    snd_pcm_hw_params_set_buffer_time_near(out.pcm, params, &buffer_us, nullptr);
    snd_pcm_hw_params_set_period_time_near(out.pcm, params, &period_us, nullptr);
    if (snd_pcm_hw_params(out.pcm, params) < 0) return false;
    if (snd_pcm_hw_params_get_period_size(params, &out.period, nullptr) < 0 || out.period == 0) out.period = 1024;
    return snd_pcm_prepare(out.pcm) >= 0 && out.channels > 0 && out.rate > 0;
}

// The samples in the device's form.
void convert_into(std::vector<std::uint8_t>& device, std::span<const float> samples, snd_pcm_format_t format) {
    auto put = [&](auto value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        device.insert(device.end(), bytes, bytes + sizeof value);
    };
    device.clear();
    for (const float s : samples) {
        switch (format) {
        case SND_PCM_FORMAT_FLOAT_LE: put(s); break;
        case SND_PCM_FORMAT_S16_LE: put(to_s16(s)); break;
        case SND_PCM_FORMAT_S32_LE: put(to_s32(s)); break;
        default: put(to_u16(s)); break;
        }
    }
}

void run_sound_output(const Consumer& consumer) {
    OpenedPcm pcm;
    if (!open_default_pcm(pcm)) {
        consumer.ready->send(std::unexpected(core::PlaybackFailure::NoOutput));
        return;
    }
    const auto channels = static_cast<std::uint16_t>(pcm.channels);
    auto shared = std::make_shared<PlaybackShared>(std::uint64_t{pcm.rate} * channels);
    if (*consumer.abandon) return;
    if (!consumer.ready->send(OutputFormat{pcm.rate, channels, shared})) return;
    std::vector<float> scratch(std::size_t{channels} * std::max<snd_pcm_uframes_t>(pcm.period, 8192));
    std::vector<std::uint8_t> device;
    // Each write takes about one period, so the flags are seen that often.
    while (!*consumer.abandon && !shared->stop) {
        const std::span<float> samples(scratch.data(), std::size_t{channels} * pcm.period);
        fill_output_buffer(*shared, samples, channels);
        convert_into(device, samples, pcm.format);
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm.pcm, device.data(), pcm.period);
        if (written < 0) {
            set_error_once(*shared, core::PlaybackFailure::NoOutput);
            if (snd_pcm_recover(pcm.pcm, static_cast<int>(written), 1) < 0) sleep_for_monotonic(20ms);
        }
    }
    snd_pcm_drop(pcm.pcm);
}

} // namespace

std::int16_t to_s16(float sample) {
    const float scaled = std::clamp(sample * 32'768.0f, -32'768.0f, 32'767.0f);
    return std::isnan(scaled) ? 0 : static_cast<std::int16_t>(scaled);
}

std::int32_t to_s32(float sample) {
    if (std::isnan(sample)) return 0;
    const double scaled = std::trunc(double(sample) * 2'147'483'648.0);
    return static_cast<std::int32_t>(std::clamp(scaled, -2'147'483'648.0, 2'147'483'647.0));
}

std::uint16_t to_u16(float sample) { return static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_s16(sample)) ^ 0x8000); }

std::uint64_t fill_output_buffer(PlaybackShared& shared, std::span<float> destination, std::uint16_t channels) {
    const std::size_t c = std::max<std::uint16_t>(channels, 1);
    std::size_t taken = 0;
    bool wake = false;
    if (!shared.stop) {
        std::unique_lock lock(shared.ring_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            const std::size_t whole = shared.ring.size() - shared.ring.size() % c;
            taken = std::min(destination.size(), whole);
            std::copy_n(shared.ring.begin(), taken, destination.begin());
            shared.ring.erase(shared.ring.begin(), shared.ring.begin() + static_cast<std::ptrdiff_t>(taken));
            wake = taken > 0 && room_for_producer(false, shared.ring.size(), std::size_t(shared.ring_limit));
        }
    }
    // Without a waiter this costs no system call.
    if (wake) shared.ring_room.notify_one();
    std::fill(destination.begin() + static_cast<std::ptrdiff_t>(taken), destination.end(), 0.0f);
    const std::size_t counted = shared.audio_done ? destination.size() : taken;
    const std::uint64_t frames = counted / c;
    shared.played_frames.fetch_add(frames);
    return frames;
}

void advance_silent_clock(PlaybackShared& shared, std::uint64_t& accounted, std::uint64_t target) {
    constexpr std::uint64_t chunk_frames = 4'096;
    while (accounted < target) {
        const std::uint64_t chunk = std::min(chunk_frames, target - accounted);
        std::size_t taken = 0;
        bool wake = false;
        if (!shared.stop) {
            std::unique_lock lock(shared.ring_mutex, std::try_to_lock);
            if (lock.owns_lock()) {
                const std::size_t even = shared.ring.size() - shared.ring.size() % 2;
                taken = std::min<std::size_t>(chunk * 2, even);
                shared.ring.erase(shared.ring.begin(), shared.ring.begin() + static_cast<std::ptrdiff_t>(taken));
                wake = taken > 0 && room_for_producer(false, shared.ring.size(), std::size_t(shared.ring_limit));
            }
        }
        if (wake) shared.ring_room.notify_one();
        shared.played_frames.fetch_add(shared.audio_done ? chunk : taken / 2);
        accounted += chunk;
    }
}

std::expected<StartedOutput, core::PlaybackFailure> start_output(bool silent, StopToken::Ptr token,
                                                                 const std::shared_ptr<std::atomic<bool>>& cancel,
                                                                 Clock::time_point deadline) {
    if (*cancel) {
        StopToken::cancel(token, true);
        return std::unexpected(core::PlaybackFailure::NoOutput);
    }
    Consumer consumer{.ready = std::make_shared<ReadyChannel>(),
                      .abandon = std::make_shared<std::atomic<bool>>(false),
                      .token = std::move(token)};
    std::thread thread;
    try {
        thread = std::thread([consumer, silent]() mutable {
            if (silent)
                run_silent_clock(consumer);
            else
                run_sound_output(consumer);
            consumer.ready->close_sender();
            StopToken::cancel(consumer.token, true);
        });
    } catch (const std::system_error&) {
        // A thread the system refuses fails the start instead of the program.
        StopToken::cancel(consumer.token, true);
        return std::unexpected(core::PlaybackFailure::NoOutput);
    }

    std::unique_lock lock(consumer.ready->mutex);
    while (!consumer.ready->message) {
        if (consumer.ready->sender_gone || *cancel || Clock::now() >= deadline) {
            consumer.ready->receiver_gone = true;
            *consumer.abandon = true;
            lock.unlock();
            thread.detach();
            return std::unexpected(core::PlaybackFailure::NoOutput);
        }
        consumer.ready->changed.wait_for(lock, std::min<Clock::duration>(20ms, deadline - Clock::now()));
    }
    auto message = std::move(*consumer.ready->message);
    lock.unlock();
    if (!message) {
        thread.join();
        return std::unexpected(message.error());
    }
    return StartedOutput{.thread = std::move(thread),
                         .rate = message->rate,
                         .channels = message->channels,
                         .shared = std::move(message->shared)};
}

} // namespace vorna::platform::playback

#include "platform/playback/playback_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cmath>

#include "platform/media/ffmpeg_commands.h"
#include "platform/playback/audio_decoder.h"
#include "platform/playback/ffmpeg_playback.h"
#include "platform/playback/sound_output.h"

namespace vorna::platform::playback {

namespace {

using core::PlaybackFailure;
using Clock = std::chrono::steady_clock;

void reap_playback(std::list<ChildProcess> children, std::vector<std::thread> threads) {
    for (ChildProcess& child : children) {
        child.input().reset();
        // Killed already; this only waits for the end it is sure to see.
        (void)child.wait_until(Clock::time_point::max());
    }
    children.clear();
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
}

std::string extension_of(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

} // namespace

PlaybackHandle::~PlaybackHandle() {
    if (shared_) stop_playback_threads(*shared_);
    std::list<ChildProcess> children;
    {
        std::lock_guard lock(children_mutex_);
        children.swap(children_);
    }
    for (ChildProcess& child : children) child.send_kill();
    std::vector<std::thread> threads = std::move(threads_);
    if (children.empty() && threads.empty()) return;
    try {
        std::thread([children = std::move(children), threads = std::move(threads)]() mutable {
            // Thread names hold 15 bytes: the first 15 of "vorna-playback-reaper".
            ::pthread_setname_np(::pthread_self(), "vorna-playback-");
            reap_playback(std::move(children), std::move(threads));
        }).detach();
    } catch (const std::system_error&) {
        // No reaper: the threads run on detached and end by themselves.
        for (std::thread& thread : threads)
            if (thread.joinable()) thread.detach();
    }
}

std::size_t PlaybackHandle::running_children() {
    std::lock_guard lock(children_mutex_);
    children_.remove_if([](ChildProcess& child) { return child.wait_until(Clock::now()).has_value(); });
    return children_.size();
}

PlaybackStatus PlaybackHandle::status() {
    (void)running_children();
    if (!shared_) return {.position = start_};
    SharedFrame current;
    {
        std::lock_guard lock(frame_mutex_);
        current = current_frame_;
    }
    PlaybackStatus status = playback_status(*shared_, start_, output_rate_, is_video_, current);
    std::lock_guard lock(frame_mutex_);
    current_frame_ = std::move(current);
    return status;
}

SharedFrame PlaybackHandle::current_frame() const {
    std::lock_guard lock(frame_mutex_);
    return current_frame_;
}

// Builds the handle step by step; a friend of the handle.
struct PlaybackBuilder {
    static std::expected<std::unique_ptr<PlaybackHandle>, PlaybackFailure> start(PlaybackRequest& request,
                                                                                std::chrono::nanoseconds wait_limit);
};

std::expected<std::unique_ptr<PlaybackHandle>, PlaybackFailure> start_playback(PlaybackRequest request,
                                                                             std::chrono::nanoseconds wait_limit) {
    const StopToken::Ptr token = request.token;
    try {
        return PlaybackBuilder::start(request, wait_limit);
    } catch (const std::system_error&) {
        // A thread the system refused: the start fails, and what it started
        // went with the handle.
        StopToken::cancel(token, true);
        return std::unexpected(PlaybackFailure::NoOutput);
    }
}

std::expected<std::unique_ptr<PlaybackHandle>, PlaybackFailure>
PlaybackBuilder::start(PlaybackRequest& request, std::chrono::nanoseconds wait_limit) {
    auto fail = [&](PlaybackFailure failure) {
        StopToken::cancel(request.token, true);
        return std::unexpected(failure);
    };
    const std::atomic<bool>& cancel = *request.cancel;
    if (cancel) return fail(PlaybackFailure::NoOutput);
    const double start = std::isfinite(request.start) && request.start > 0 ? request.start : 0.0;

    struct stat st{};
    if (::stat(request.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(PlaybackFailure::Unreadable);
    if (cancel) return fail(PlaybackFailure::NoOutput);

    std::unique_ptr<BuiltinDecoder> builtin;
    if (!request.is_video) {
        base::UniqueFd file(::open(request.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (file) builtin = BuiltinDecoder::open(std::move(file), extension_of(request.path), start);
    }
    const auto format = ffmpeg_input_format(request.path);
    if (!builtin && (!request.ffmpeg || !format)) return fail(PlaybackFailure::NoDecoder);

    if (!StopToken::wait_previous(request.token, Clock::now() + wait_limit, cancel) || cancel ||
        !StopToken::begin(request.token))
        return fail(PlaybackFailure::NoOutput);

    auto handle = std::make_unique<PlaybackHandle>(start, request.is_video);
    // From here on the output thread owns the token and cancels it when it ends.
    auto output = start_output(request.silent, request.token, request.cancel, Clock::now() + wait_limit);
    if (!output) return std::unexpected(output.error());
    handle->threads_.push_back(std::move(output->thread));
    handle->output_rate_ = output->rate;
    handle->shared_ = output->shared;
    const std::uint16_t channels = output->channels;
    auto& shared = handle->shared_;

    if (builtin) {
        if (auto duration = builtin->duration()) set_duration_once(*shared, *duration);
        handle->threads_.push_back(spawn_decoder_thread(std::move(builtin), shared, output->rate, channels));
    } else {
        if (cancel) return std::unexpected(PlaybackFailure::NoOutput);
        auto child = spawn_playback_ffmpeg(*request.ffmpeg,
                                           playback_audio_args(request.path, *format, output->rate, start, channels),
                                           shared);
        if (!child) return std::unexpected(PlaybackFailure::NoDecoder);
        base::UniqueFd pipe = std::move(child->output());
        {
            std::lock_guard lock(handle->children_mutex_);
            handle->children_.push_back(std::move(*child));
        }
        if (pipe)
            handle->threads_.push_back(spawn_decoder_thread(std::move(pipe), shared, output->rate, channels));
        else
            shared->audio_done = true;
    }
    if (request.is_video) {
        if (cancel) return std::unexpected(PlaybackFailure::NoOutput);
        auto child = spawn_playback_ffmpeg(*request.ffmpeg, video_frames_args(request.path, *format, false, start),
                                           shared);
        if (!child) return std::unexpected(PlaybackFailure::NoDecoder);
        base::UniqueFd pipe = std::move(child->output());
        {
            std::lock_guard lock(handle->children_mutex_);
            handle->children_.push_back(std::move(*child));
        }
        if (pipe)
            handle->threads_.push_back(spawn_frame_reader(std::move(pipe), shared, start));
        else
            shared->video_done = true;
    }
    if (cancel) return std::unexpected(PlaybackFailure::NoOutput);
    return handle;
}

} // namespace vorna::platform::playback

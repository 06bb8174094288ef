#include "ui/player/media_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/engines/media_engines.h"
#include "ui/player/media_player_labels.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using platform::StopToken;
using platform::playback::PlaybackRequest;
using platform::playback::VideoFrame;

constexpr auto poll_period = std::chrono::milliseconds(40);

void spawn_poster_task(MediaPlayer::Cx& cx, fs::path ffmpeg, std::string path, std::shared_ptr<std::atomic<bool>> cancel,
                       double seconds, MediaPlayer::PosterJob& job) {
    job.cancel = cancel;
    job.task = cx.spawn([weak = cx.weak_entity(), ffmpeg = std::move(ffmpeg), path = std::move(path),
                         cancel = std::move(cancel), seconds](kelv::AsyncApp& app) -> kelv::Task<void> {
        auto still = app.background().spawn([ffmpeg, path, cancel, seconds] {
            return platform::spawn_video_frame_reader(ffmpeg, path, *cancel, seconds);
        });
        std::optional<VideoFrame> frame = co_await still;
        weak.update(app.app(), [&](MediaPlayer& player, MediaPlayer::Cx& cx) {
            player.accept_poster_frame(std::move(frame), cx);
        });
    });
}

kelv::Task<void> spawn_start_task(MediaPlayer::Cx& cx, PlaybackRequest request, std::uint64_t generation,
                                  kelv::WindowId window,
                                  std::function<PlaybackStartResult(PlaybackRequest)> start_engine) {
    return cx.spawn([weak = cx.weak_entity(), request = std::move(request), generation, window,
                     start_engine = std::move(start_engine)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
        auto opening = app.background().spawn(
            [request = std::move(request), start_engine]() mutable { return start_engine(std::move(request)); });
        PlaybackStartResult result = co_await opening;
        // A window that went meanwhile gets nothing: the handle dropped here stops the playback.
        if (app.app().window(window) == nullptr) co_return;
        weak.update(app.app(), [&](MediaPlayer& player, MediaPlayer::Cx& cx) {
            player.finish_start(generation, std::move(result), cx);
        });
    });
}

void spawn_poll_task(MediaPlayer::Cx& cx, kelv::WindowId window) {
    cx.spawn([weak = cx.weak_entity(), window](kelv::AsyncApp& app) -> kelv::Task<void> {
          for (;;) {
              co_await app.timer(poll_period);
              if (app.app().window(window) == nullptr) co_return;
              bool again = false;
              if (!weak.update(app.app(), [&](MediaPlayer& player, MediaPlayer::Cx& cx) { again = player.poll_playback(cx); }))
                  co_return;
              if (!again) co_return;
          }
      }).detach();
}

core::json::JsonValue finite_or_null(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return nullptr;
    return *value;
}

} // namespace

bool silent_audio_requested(const char* value) { return value != nullptr && std::strcmp(value, "silent") == 0; }

std::shared_ptr<kelv::ImageData> frame_image(const VideoFrame& frame, std::shared_ptr<kelv::ImageData> reuse) {
    // Writing over pixels already in memory spares the allocator fresh pages for every picture.
    std::shared_ptr<kelv::ImageData> image =
        reuse && reuse.use_count() == 1 ? std::move(reuse) : std::make_shared<kelv::ImageData>();
    image->width = frame.width;
    image->height = frame.height;
    image->format = kelv::PixelFormat::bgra;
    image->pixels.assign(frame.bgra.begin(), frame.bgra.end());
    // The same address now shows another picture.
    image->id = kelv::next_image_id();
    return image;
}

MediaPlayer MediaPlayer::open(const MediaItem& item, StopToken::Ptr handover, const uikit::Palette& palette,
                              core::UiLanguage language, kelv::WindowId window, std::optional<fs::path> ffmpeg, Cx& cx) {
    MediaPlayer player;
    player.core.start_at = item.moment;
    player.core.position = item.moment.value_or(0.0);
    player.path = item.path;
    player.kind = item.kind;
    player.ffmpeg = std::move(ffmpeg);
    player.silent = silent_audio_requested(std::getenv("VORNA_AUDIO_OUTPUT"));
    player.stop_token = std::move(handover);
    player.palette = palette;
    player.language = language;
    player.window = window;
    player.start_engine = [](PlaybackRequest request) { return platform::playback::start_playback(std::move(request)); };
    if (item.kind == core::MediaKind::Video && player.ffmpeg) {
        player.poster.emplace();
        spawn_poster_task(cx, *player.ffmpeg, item.path, std::make_shared<std::atomic<bool>>(false),
                          player.core.position, *player.poster);
    }
    return player;
}

void MediaPlayer::apply_command(core::PlayerCommand command, double value, Cx& cx) {
    for (const core::PlaybackAction& action : core.apply_command(command, value)) {
        stop_playback();
        if (action.kind != core::PlaybackAction::Kind::Play) continue;
        begin_start(action.position, action.generation, cx);
    }
    cx.notify();
}

void MediaPlayer::begin_start(double position, std::uint64_t generation, Cx& cx) {
    // Linked to the token before it, the new playback waits for the last one to let go of the output.
    StopToken::Ptr token = StopToken::new_linked(std::move(stop_token));
    stop_token = token;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    PlaybackRequest request{.path = path,
                            .ffmpeg = ffmpeg,
                            .cancel = cancel,
                            .token = token,
                            .start = position,
                            .is_video = kind == core::MediaKind::Video,
                            .silent = silent};
    pending = PendingStart{.cancel = std::move(cancel),
                           .token = std::move(token),
                           .generation = generation,
                           .start = position,
                           .task = spawn_start_task(cx, std::move(request), generation, window, start_engine)};
}

void MediaPlayer::stop_playback() {
    engine.reset();
    if (!pending) return;
    PendingStart start = std::move(*pending);
    pending.reset();
    *start.cancel = true;
    StopToken::cancel(start.token, false);
    // Its result finds no pending start and is dropped.
    start.task.detach();
}

void MediaPlayer::cancel_poster() {
    if (!poster) return;
    *poster->cancel = true;
    poster.reset();
}

void MediaPlayer::release() {
    stop_playback();
    cancel_poster();
    picture.reset();
    picture_image.reset();
    spare_image.reset();
    released = true;
}

void MediaPlayer::finish_start(std::uint64_t generation, PlaybackStartResult result, Cx& cx) {
    if (!pending || pending->generation != generation) return; // stale: a handle in `result` stops here
    pending->task.detach();
    const double asked = pending->start;
    pending.reset();
    const bool current = generation == core.generation && core.status.kind == core::PlaybackStatus::Kind::Playing;
    // Without a sound device a video still plays: its picture on the silent
    // clock, and the player says the sound is off.
    if (!result && current && result.error() == core::PlaybackFailure::NoOutput && !silent &&
        kind == core::MediaKind::Video) {
        silent = true;
        sound_off = true;
        begin_start(asked, generation, cx);
        cx.notify();
        return;
    }
    if (!result) {
        if (current) core.status = core::PlaybackStatus::failed(result.error());
    } else if (current) {
        engine.reset();
        engine = std::move(*result);
        if (!polling) {
            polling = true;
            spawn_poll_task(cx, window);
        }
    }
    cx.notify();
}

bool MediaPlayer::poll_playback(Cx& cx) {
    using Kind = core::PlaybackStatus::Kind;
    if (!engine) {
        polling = false;
        return false;
    }
    const Shown before = shown();
    const platform::playback::PlaybackStatus status = engine->status();
    Picture frame = engine->current_frame();
    if (status.duration && std::isfinite(*status.duration) && *status.duration > 0) {
        core.duration = *status.duration;
        if (!std::isfinite(core.position)) core.position = 0;
        core.position = std::clamp(core.position, 0.0, *core.duration);
    }
    if (std::isfinite(status.position) && core.status.kind == Kind::Playing) {
        double position = std::max(status.position, 0.0);
        if (core.duration) position = std::min(position, *core.duration);
        core.position = position;
    }
    if (frame && frame != picture) show_picture(std::move(frame));
    if (status.failure && core.status.kind == Kind::Playing) {
        core.status = core::PlaybackStatus::failed(*status.failure);
    } else if (status.ended && core.status.kind == Kind::Playing) {
        core.status = {Kind::Ended};
        if (core.duration) core.position = *core.duration;
    }
    if (core.status.kind != Kind::Playing) engine.reset();
    if (!engine || shown() != before) cx.notify();
    if (engine) return polling;
    polling = false;
    return false;
}

void MediaPlayer::accept_poster_frame(std::optional<VideoFrame> frame, Cx& cx) {
    if (poster) {
        poster->task.detach();
        poster.reset();
    }
    if (!frame || picture) return;
    show_picture(std::make_shared<const VideoFrame>(std::move(*frame)));
    cx.notify();
}

void MediaPlayer::show_picture(Picture frame) {
    // The last frame drawn may still hold the current image, but no longer the one before it.
    std::shared_ptr<kelv::ImageData> next = frame_image(*frame, std::move(spare_image));
    spare_image = std::move(picture_image);
    picture_image = std::move(next);
    picture = std::move(frame);
}

MediaPlayer::Shown MediaPlayer::shown() const {
    // Half pixels of a bar not laid out yet: as fine as a wide one.
    const double width = seek_bar->width > 0 ? double(seek_bar->width) : 1000.0;
    long bar = -1;
    if (core.duration && *core.duration > 0)
        bar = std::lround(std::clamp(core.position / *core.duration, 0.0, 1.0) * width * 2);
    return {.status = core.status.kind,
            .duration = core.duration,
            .time = media_time_text(core.position),
            .bar = bar,
            .image = picture_image.get()};
}

void MediaPlayer::apply_palette(const uikit::Palette& next, Cx& cx) {
    palette = next;
    cx.notify();
}

bool MediaPlayer::seek_from_bar(float fraction, Cx& cx) {
    const float width = seek_bar->width;
    const float left = seek_bar->x;
    if (!(width > 0)) return false;
    // The same arithmetic as a click at that point of the bar.
    const float at = fraction * width + left;
    apply_command(core::PlayerCommand::SeekFraction, static_cast<double>((at - left) / width), cx);
    return true;
}

core::json::JsonValue MediaPlayer::state_json() const {
    using core::json::JsonMember;
    const MediaPlayerLabels labels = media_time_label(core, kind, language);
    core::json::JsonObject label_object{{"group", labels.group},     {"seek", labels.seek}, {"toggle", labels.toggle},
                                        {"restart", labels.restart}, {"back", labels.back}, {"forward", labels.forward},
                                        {"value", labels.value}};
    const std::optional<std::string_view> failure = core.status.failure_reason();
    core::json::JsonObject state{
        {"path", path},
        {"kind", kind == core::MediaKind::Video ? "video" : "audio"},
        {"moment", finite_or_null(core.start_at)},
        {"state", core.status.reported_name()},
        {"failure", failure ? core::json::JsonValue(*failure) : core::json::JsonValue(nullptr)},
        {"position", finite_or_null(core.position)},
        {"duration", finite_or_null(core.duration)},
        {"generation", core.generation},
        {"engine", engine != nullptr},
        {"starting", pending.has_value()},
        {"handover", stop_token != nullptr},
        {"poster", poster.has_value()},
        {"picture", picture ? finite_or_null(picture->seconds) : core::json::JsonValue(nullptr)},
        {"bar_width", finite_or_null(static_cast<double>(seek_bar->width))},
        {"labels", std::move(label_object)},
    };
    return state;
}

} // namespace vorna::ui

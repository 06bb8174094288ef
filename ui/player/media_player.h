// The player of a search's audio or video hit, shown beside the results. It
// keeps the playback state (position, duration, what plays) and turns the
// controls' commands into starts and stops of the playback engine. Opening
// an engine and taking a poster still run as background jobs; while
// something plays, one task polls the engine every 40 ms on the main thread
// for the position, the end and the picture due.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/entry/file_kind.h"
#include "core/json/json_value.h"
#include "core/playback/playback_state.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "kelv/element/media.h"
#include "kelv/executor/task.h"
#include "platform/playback/playback_start.h"
#include "platform/playback/stop_token.h"
#include "ui/player/media_item.h"
#include "uikit/palette.h"

namespace vorna::ui {

// The seek bar's left edge and width in window pixels, as last laid out.
struct SeekBarCell {
    float x = 0;
    float width = 0;
};

// Whether the variable's value asks for the silent clock (exactly "silent").
bool silent_audio_requested(const char* value);

using PlaybackStartResult = std::expected<std::unique_ptr<platform::playback::PlaybackHandle>, core::PlaybackFailure>;

struct MediaPlayer {
    using Cx = kelv::Context<MediaPlayer>;
    using Picture = std::shared_ptr<const platform::playback::VideoFrame>;

    struct PosterJob {
        std::shared_ptr<std::atomic<bool>> cancel;
        kelv::Task<void> task;
    };
    struct PendingStart {
        std::shared_ptr<std::atomic<bool>> cancel;
        platform::StopToken::Ptr token;
        std::uint64_t generation = 0;
        double start = 0; // where it was asked to start
        kelv::Task<void> task;
    };

    // `ffmpeg` is the one the app's lookup found (none: the player opens
    // without it); the player itself never looks for it.
    static MediaPlayer open(const MediaItem& item, platform::StopToken::Ptr handover, const uikit::Palette& palette,
                            core::UiLanguage language, kelv::WindowId window,
                            std::optional<std::filesystem::path> ffmpeg, Cx& cx);

    core::PlaybackState core;
    std::string path;
    core::MediaKind kind = core::MediaKind::Audio;
    std::unique_ptr<platform::playback::PlaybackHandle> engine;
    std::optional<std::filesystem::path> ffmpeg;
    kelv::FocusHandle focus;
    std::optional<PosterJob> poster;
    std::optional<PendingStart> pending;
    std::shared_ptr<SeekBarCell> seek_bar = std::make_shared<SeekBarCell>();
    platform::StopToken::Ptr stop_token;
    Picture picture;
    // What the stage draws of it, and the image before it, whose pixels the
    // next picture takes over once no drawing holds it any more.
    std::shared_ptr<kelv::ImageData> picture_image;
    std::shared_ptr<kelv::ImageData> spare_image;
    uikit::Palette palette = uikit::Palette::for_mode(false);
    float stage_height = 180;
    bool silent = false;
    // No sound device could be opened: a video plays on the silent clock.
    bool sound_off = false;
    bool polling = false;
    bool released = false;
    std::string hovered_control; // the control whose tooltip shows; empty: none
    core::UiLanguage language = core::UiLanguage::English;
    kelv::WindowId window{};
    // How a start opens its engine (a background job); tests put in their own.
    std::function<PlaybackStartResult(platform::playback::PlaybackRequest)> start_engine;

    void apply_command(core::PlayerCommand command, double value, Cx& cx);
    void run_command(core::PlayerCommand command, double value, Cx& cx) { apply_command(command, value, cx); }
    void finish_start(std::uint64_t generation, PlaybackStartResult result, Cx& cx);
    bool poll_playback(Cx& cx);
    void accept_poster_frame(std::optional<platform::playback::VideoFrame> frame, Cx& cx);
    void stop_playback();
    // Starts a playback of this generation at the position.
    void begin_start(double position, std::uint64_t generation, Cx& cx);
    void cancel_poster();
    void release();
    void apply_palette(const uikit::Palette& next, Cx& cx);
    // A seek at the fraction of the bar as a click there would make it:
    // false, and nothing done, before the bar has been laid out.
    bool seek_from_bar(float fraction, Cx& cx);
    core::json::JsonValue state_json() const;

    // media_player_view.cpp
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

private:
    // What a poll can change of the drawing; a poll that leaves it as it was
    // asks for no redraw.
    struct Shown {
        core::PlaybackStatus::Kind status{};
        std::optional<double> duration;
        std::string time;
        long bar = -1; // the played part of the bar in half pixels
        const kelv::ImageData* image = nullptr;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void show_picture(Picture frame);
    kelv::AnyElement control_button(std::string id, std::string icon, double value, std::string tooltip,
                                    core::PlayerCommand command, Cx& cx);
};

// The BGRA frame as the image the stage draws, written into `reuse` when
// nobody else holds that one (it gets a new id), else into a new image.
std::shared_ptr<kelv::ImageData> frame_image(const platform::playback::VideoFrame& frame,
                                             std::shared_ptr<kelv::ImageData> reuse = nullptr);

} // namespace vorna::ui

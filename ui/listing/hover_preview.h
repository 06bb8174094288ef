// The hover preview of video tiles as the explorer view keeps it: the hover
// record, the playback engine that plays the hovered video inside its tile
// (pictures only, on the silent clock), the start, dwell and still tasks in
// their slots, the picture shown and the tick loop's flag. The view's
// hover methods (hover_preview.cpp) are the only code that changes it, all
// on the main thread; the tasks come back through the view's weak handle.
// ffmpeg is the one the app knows of (ui/shell/ffmpeg_install_slot.h): a
// hover never looks for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/explorer_util/hover_preview.h"
#include "core/json/json_value.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "kelv/element/media.h"
#include "kelv/executor/task.h"
#include "kelv/platform/dispatcher.h"
#include "kelv/platform/input_event.h"
#include "platform/playback/playback_start.h"
#include "ui/listing/hover_scrub.h"

namespace vorna::ui {

inline constexpr std::chrono::milliseconds hover_dwell_time{250};
inline constexpr std::chrono::milliseconds hover_tick_period{40};
// A hovered tile left out of this many of the window's frames in a row has
// gone from the screen. Counted in frames, not in time or ticks: a machine
// too busy to draw for a while has not taken the tile away.
inline constexpr std::uint64_t hover_unseen_frames = 3;

// The task that opens the hover's engine: its cancel flag and stop token,
// the hover generation it was asked for, and its handle.
struct HoverFrameTask {
    std::shared_ptr<std::atomic<bool>> stopped;
    platform::StopToken::Ptr token;
    std::uint64_t generation = 0;
    kelv::Task<void> task;
};

// Takes the task out of the record, tells it to give up (flag and a gentle
// cancel of its token) and lets it end by itself; an engine it still brings
// back is then dropped, which stops it. Nothing when no task runs.
void stop_hover_frame_task(std::optional<HoverFrameTask>& record);

// What the tile's drawing tells the view: the window's frame (its render
// count) that last built the hovered tile, and where its scrub bar lies.
struct HoverTileSeen {
    std::uint64_t built_in_frame = 0;
    HoverPreviewBounds bar;
};

struct HoverStillRequests {
    bool pending = false;
    std::uint64_t id = 0; // of the request in flight
    std::optional<std::pair<std::string, double>> queued; // path and seconds; a newer one overwrites it
    std::uint64_t counter = 0;
};

struct HoverPreviewState {
    core::HoverPreview hover;
    std::unique_ptr<platform::playback::PlaybackHandle> engine;
    std::uint64_t engine_generation = 0;
    std::optional<HoverFrameTask> starting;
    HoverStillRequests still;
    std::optional<kelv::Task<void>> still_task;
    std::shared_ptr<std::atomic<bool>> still_cancel;
    std::optional<kelv::Task<void>> dwell;
    std::shared_ptr<const platform::playback::VideoFrame> frame;
    std::shared_ptr<const kelv::ImageData> image;
    bool ticking = false;
    bool scrub_drag = false; // the scrub bar was pressed and the button is still down
    std::shared_ptr<HoverTileSeen> seen = std::make_shared<HoverTileSeen>();
    // A video tile the pointer came to before the first look for FFmpeg
    // answered: its hover starts once the answer has the tools.
    struct WaitingTile {
        std::string path;
        std::optional<double> modified;
    };
    std::optional<WaitingTile> waiting_for_tools;

    HoverPreviewState();
    ~HoverPreviewState();
    HoverPreviewState(const HoverPreviewState&) = delete;
    HoverPreviewState& operator=(const HoverPreviewState&) = delete;
};

struct ExplorerView;

// hover_preview.cpp, hover_tile.cpp: a video tile plays inside itself
// while the pointer rests on it, and its scrub bar shows stills.
// The view's hover record, made on first use.
HoverPreviewState& hover_state(ExplorerView& view);
void hover_thumbnail(ExplorerView& view, const std::string& path, std::optional<double> modified, bool hovered,
                     kelv::Context<ExplorerView>& cx);
// A hover that came before the first look for FFmpeg answered starts once it has.
void resume_hover_waiting_for_tools(ExplorerView& view, kelv::Context<ExplorerView>& cx);
void seek_hover_preview(ExplorerView& view, const std::string& path, bool duration_known, double duration,
                        kelv::Context<ExplorerView>& cx);
void begin_hover_preview(ExplorerView& view, core::HoverCommand command, kelv::Context<ExplorerView>& cx);
void scrub_hover_preview(ExplorerView& view, double delta, kelv::Context<ExplorerView>& cx);
void spawn_hover_preview_task(ExplorerView& view, std::uint64_t id, const std::string& path, double seconds,
                              kelv::Context<ExplorerView>& cx);
void accept_hover_frame(ExplorerView& view, std::shared_ptr<const platform::playback::VideoFrame> frame);
void start_hover_tick(ExplorerView& view, kelv::Context<ExplorerView>& cx);
bool hover_tick(ExplorerView& view, kelv::Context<ExplorerView>& cx);
void finish_hover_start(ExplorerView& view, std::uint64_t generation,
                        std::unique_ptr<platform::playback::PlaybackHandle> handle, kelv::Context<ExplorerView>& cx);
void finish_hover_dwell(ExplorerView& view, const std::string& path, std::uint64_t generation,
                        kelv::Context<ExplorerView>& cx);
void finish_hover_still(ExplorerView& view, std::uint64_t id, std::optional<platform::playback::VideoFrame> frame,
                        kelv::Context<ExplorerView>& cx);
core::json::JsonValue hover_preview_json(ExplorerView& view, kelv::App& app);
// The scrub bar's press, the root's move and release during its drag, and
// the scripted scrub to a fraction of the length and release.
void press_hover_scrub_bar(ExplorerView& view, float x, kelv::Context<ExplorerView>& cx);
void hover_scrub_root_move(ExplorerView& view, const kelv::MouseMoveEvent& event, kelv::Context<ExplorerView>& cx);
void hover_scrub_root_release(ExplorerView& view, kelv::Context<ExplorerView>& cx);
void scrub_hover_to_fraction(ExplorerView& view, double fraction, kelv::Context<ExplorerView>& cx);
void release_hover_scrub_bar(ExplorerView& view, kelv::Context<ExplorerView>& cx);
// The preview's open control: the hover of the item ends and the item opens.
void open_from_hover_preview(ExplorerView& view, const std::string& path, kelv::Context<ExplorerView>& cx);

// A frame's pixels as an image; a frame short of its bytes gives a 1 × 1
// transparent one.
std::shared_ptr<const kelv::ImageData> hover_frame_image(const platform::playback::VideoFrame& frame);

} // namespace vorna::ui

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
#include "kelv/element/element.h"
#include "kelv/element/media.h"
#include "kelv/executor/task.h"
#include "kelv/platform/dispatcher.h"
#include "platform/playback/playback_start.h"
#include "ui/listing/hover_scrub.h"

namespace vorna::ui {

inline constexpr std::chrono::milliseconds hover_dwell_time{250};
inline constexpr std::chrono::milliseconds hover_tick_period{40};
// A hovered tile not drawn across this many ticks (each asks for a frame)
// has gone from the screen. Counted in ticks, not time: a machine too busy
// to draw for a while has not taken the tile away.
inline constexpr int hover_unseen_ticks = 10;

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

// What the tile's drawing tells the view: how often the hovered tile has
// been drawn and where its scrub bar lies.
struct HoverTileSeen {
    std::uint64_t draws = 0;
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
    std::uint64_t draws_at_tick = 0; // the tile's draws as the last tick found them
    int ticks_undrawn = 0;           // ticks since the tile was last drawn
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

// A frame's pixels as an image; a frame short of its bytes gives a 1 × 1
// transparent one.
std::shared_ptr<const kelv::ImageData> hover_frame_image(const platform::playback::VideoFrame& frame);

} // namespace vorna::ui

// The view's side of the hover preview: the commands of the hover record
// carried out, and the four tasks that wait for it (the 250 ms dwell, the
// engine's start, one still extraction at a time, the 40 ms tick). Each task
// copies what it needs, does its blocking work on the background executor or
// waits on a timer, and comes back through the view's weak handle; a result
// whose generation (or still id) is no longer current is dropped.
#include "ui/listing/hover_preview.h"

#include <algorithm>
#include <cmath>

#include "core/entry/file_kind.h"
#include "core/path/path.h"
#include "platform/engines/media_engines.h"
#include "ui/chrome/status_bar.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/video_durations.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace playback = platform::playback;
using core::HoverCommand;

void stop_hover_frame_task(std::optional<HoverFrameTask>& record) {
    if (!record) return;
    HoverFrameTask task = std::move(*record);
    record.reset();
    if (task.stopped) task.stopped->store(true);
    if (task.token) platform::StopToken::cancel(task.token, false);
    task.task.detach();
}

HoverPreviewState::HoverPreviewState() = default;

HoverPreviewState::~HoverPreviewState() {
    stop_hover_frame_task(starting);
    if (still_cancel) still_cancel->store(true);
}

namespace {

std::optional<std::filesystem::path> known_ffmpeg(kelv::App& app) {
    const std::optional<platform::FfmpegPaths>& tools = ffmpeg_availability(app).read(app).tools;
    if (!tools) return std::nullopt;
    return tools->ffmpeg;
}

} // namespace

std::shared_ptr<const kelv::ImageData> hover_frame_image(const playback::VideoFrame& frame) {
    auto image = std::make_shared<kelv::ImageData>();
    image->format = kelv::PixelFormat::bgra;
    const std::size_t needed = std::size_t{frame.width} * frame.height * 4;
    if (frame.width == 0 || frame.height == 0 || frame.bgra.size() < needed) {
        image->width = image->height = 1;
        image->pixels.assign(4, 0);
        return image;
    }
    image->width = frame.width;
    image->height = frame.height;
    image->pixels.assign(frame.bgra.begin(), frame.bgra.begin() + static_cast<std::ptrdiff_t>(needed));
    return image;
}

HoverPreviewState& hover_state(ExplorerView& view) {
    if (!view.hover_preview_state) view.hover_preview_state = std::make_shared<HoverPreviewState>();
    return *view.hover_preview_state;
}

void hover_thumbnail(ExplorerView& view, const std::string& path, std::optional<double> modified, bool hovered, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (!hovered) {
        if (state.waiting_for_tools && state.waiting_for_tools->path == path) state.waiting_for_tools.reset();
        begin_hover_preview(view, state.hover.forget_path(path), cx);
        cx.notify();
        return;
    }
    if (core::preview_kind_for_name(core::path_file_name(path)) != core::PreviewKind::Video) return;
    if (!ffmpeg_known_available(cx.app())) {
        if (!ffmpeg_availability(cx.app()).read(cx.app()).answered) state.waiting_for_tools = {path, modified};
        return;
    }
    state.waiting_for_tools.reset();
    const std::optional<double> seconds = request_video_duration(cx.app(), path, modified);
    seek_hover_preview(view, path, seconds.has_value(), seconds.value_or(0), cx);
}

void resume_hover_waiting_for_tools(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.hover_preview_state || !view.hover_preview_state->waiting_for_tools || !ffmpeg_known_available(cx.app())) return;
    const HoverPreviewState::WaitingTile tile = *std::exchange(view.hover_preview_state->waiting_for_tools, std::nullopt);
    hover_thumbnail(view, tile.path, tile.modified, true, cx);
}

void seek_hover_preview(ExplorerView& view, const std::string& path, bool duration_known, double duration, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    begin_hover_preview(view, state.hover.enter(path, duration_known, duration), cx);
    state.seen->built_in_frame = view.render_count;
    // A new dwell replaces the last one, which is dropped and so cancelled.
    state.dwell = cx.spawn([weak = cx.weak_entity(), path, generation = state.hover.generation](
                               kelv::AsyncApp& app) -> kelv::Task<void> {
        co_await app.timer(hover_dwell_time);
        weak.update(app.app(), [&](ExplorerView& view, Cx& cx) { finish_hover_dwell(view, path, generation, cx); });
    });
    cx.notify();
}

void finish_hover_dwell(ExplorerView& view, const std::string& path, std::uint64_t generation, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (state.dwell) std::exchange(state.dwell, std::nullopt)->detach(); // this very task
    core::HoverPreview& hover = state.hover;
    if (generation != hover.generation || !hover.active() || hover.path != path || hover.started || hover.scrubbing) {
        begin_hover_preview(view, HoverCommand::nothing(), cx);
        return;
    }
    hover.started = true;
    begin_hover_preview(view,
        HoverCommand{.kind = HoverCommand::Kind::show, .path = path, .seconds = 0, .generation = generation}, cx);
    // Drawn now, the tile tells the first tick it is still on screen.
    cx.notify();
}

namespace {

void cancel_still_extraction(HoverPreviewState& state) {
    state.still.pending = false;
    state.still.queued.reset();
    if (state.still_cancel) state.still_cancel->store(true);
    state.still_cancel.reset();
    state.still_task.reset();
}

} // namespace

void begin_hover_preview(ExplorerView& view, HoverCommand command, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    switch (command.kind) {
    case HoverCommand::Kind::nothing:
        return;
    case HoverCommand::Kind::show: {
        state.engine.reset();
        cancel_still_extraction(state);
        const std::optional<std::filesystem::path> ffmpeg = known_ffmpeg(cx.app());
        if (!ffmpeg) return;
        playback::PlaybackRequest request{.path = command.path,
                                          .ffmpeg = *ffmpeg,
                                          .cancel = std::make_shared<std::atomic<bool>>(false),
                                          .token = platform::StopToken::new_linked(nullptr),
                                          .start = command.seconds,
                                          .is_video = true,
                                          .silent = true};
        HoverFrameTask task{.stopped = request.cancel, .token = request.token, .generation = command.generation};
        task.task = cx.spawn([weak = cx.weak_entity(), request = std::move(request),
                              generation = command.generation](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
            using Started = std::expected<std::unique_ptr<playback::PlaybackHandle>, core::PlaybackFailure>;
            kelv::Task<Started> opening =
                app.background().spawn([request = std::move(request)]() mutable { return playback::start_playback(std::move(request)); });
            Started started = co_await opening;
            std::unique_ptr<playback::PlaybackHandle> handle = started ? std::move(*started) : nullptr;
            weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
                finish_hover_start(view, generation, std::move(handle), cx);
            });
        });
        stop_hover_frame_task(state.starting);
        state.starting = std::move(task);
        start_hover_tick(view, cx);
        return;
    }
    case HoverCommand::Kind::still:
        if (!state.still.pending) {
            state.still.pending = true;
            state.still.id = ++state.still.counter;
            spawn_hover_preview_task(view, state.still.id, command.path, command.seconds, cx);
        } else {
            state.still.queued = std::pair(command.path, command.seconds);
        }
        return;
    case HoverCommand::Kind::hide:
        state.dwell.reset();
        state.scrub_drag = false;
        state.engine.reset();
        cancel_still_extraction(state);
        state.frame.reset();
        state.image.reset();
        return;
    }
}

void finish_hover_start(ExplorerView& view, std::uint64_t generation,
                                      std::unique_ptr<playback::PlaybackHandle> handle, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (!state.starting || state.starting->generation != generation) return; // the handle goes, stopping it
    std::exchange(state.starting, std::nullopt)->task.detach();
    if (handle) {
        if (generation == state.hover.generation && state.hover.active()) {
            state.engine = std::move(handle);
            state.engine_generation = generation;
            start_hover_tick(view, cx);
        }
    }
    cx.notify();
}

void spawn_hover_preview_task(ExplorerView& view, std::uint64_t id, const std::string& path, double seconds, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    const std::optional<std::filesystem::path> ffmpeg = known_ffmpeg(cx.app());
    if (!ffmpeg) return; // stays pending until the hover ends
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    state.still_cancel = cancel;
    state.still_task = cx.spawn([weak = cx.weak_entity(), id, path, ffmpeg = *ffmpeg, cancel,
                                 seconds](kelv::AsyncApp& app) -> kelv::Task<void> {
        kelv::Task<std::optional<playback::VideoFrame>> reading = app.background().spawn(
            [ffmpeg, path, cancel, seconds] { return platform::spawn_video_frame_reader(ffmpeg, path, *cancel, seconds); });
        std::optional<playback::VideoFrame> frame = co_await reading;
        weak.update(app.app(), [&](ExplorerView& view, Cx& cx) { finish_hover_still(view, id, std::move(frame), cx); });
    });
}

void finish_hover_still(ExplorerView& view, std::uint64_t id, std::optional<playback::VideoFrame> frame, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (!state.still.pending || state.still.id != id) return;
    state.still.pending = false;
    std::optional<std::pair<std::string, double>> next = std::exchange(state.still.queued, std::nullopt);
    if (state.still_task) std::exchange(state.still_task, std::nullopt)->detach(); // this very task
    state.still_cancel.reset();
    const bool live = state.hover.active() && state.hover.scrubbing;
    if (live) {
        if (frame) accept_hover_frame(view, std::make_shared<const playback::VideoFrame>(std::move(*frame)));
        if (next) {
            state.still.pending = true;
            state.still.id = ++state.still.counter;
            spawn_hover_preview_task(view, state.still.id, next->first, next->second, cx);
        }
    }
    cx.notify();
}

void accept_hover_frame(ExplorerView& view, std::shared_ptr<const playback::VideoFrame> frame) {
    HoverPreviewState& state = hover_state(view);
    if (!frame || frame == state.frame) return;
    state.image = hover_frame_image(*frame);
    state.frame = std::move(frame);
}

void start_hover_tick(ExplorerView& view, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (state.ticking) return;
    state.ticking = true;
    cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
          for (;;) {
              co_await app.timer(hover_tick_period);
              bool keep = false;
              if (!weak.update(app.app(), [&](ExplorerView& view, Cx& cx) { keep = hover_tick(view, cx); })) co_return;
              if (!keep) co_return;
          }
      }).detach();
}

bool hover_tick(ExplorerView& view, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    core::HoverPreview& hover = state.hover;
    if (hover.active()) {
        const bool gallery = view.focused_pane(false).settings.mode == core::ViewMode::gallery;
        const bool left_out = view.render_count >= state.seen->built_in_frame + hover_unseen_frames;
        if (!gallery || left_out) begin_hover_preview(view, hover.end(), cx);
    }
    if (state.engine) {
        const playback::PlaybackStatus status = state.engine->status();
        if (state.engine_generation == hover.generation && hover.active() && !hover.scrubbing) {
            if (status.duration && std::isfinite(*status.duration) && *status.duration > 0) {
                hover.state = core::HoverPreview::State::known_length;
                hover.duration = *status.duration;
            }
            if (std::isfinite(status.position)) hover.position = std::max(status.position, 0.0);
            accept_hover_frame(view, state.engine->current_frame());
        }
        if (status.ended || status.failure) state.engine.reset();
    }
    cx.notify();
    state.ticking = hover.active() && (state.engine || state.starting || state.still.pending || hover.held);
    return state.ticking;
}

void scrub_hover_preview(ExplorerView& view, double delta, ExplorerView::Cx& cx) {
    HoverPreviewState& state = hover_state(view);
    if (!state.hover.knows_length()) return;
    begin_hover_preview(view, state.hover.scrub_by(delta), cx);
    state.scrub_drag = false;
    begin_hover_preview(view, state.hover.on_delay_elapsed(), cx);
    if (std::optional<core::QueuedHover> next = std::exchange(state.hover.queued, std::nullopt))
        seek_hover_preview(view, next->path, next->duration_known, next->duration, cx);
    cx.notify();
}

core::json::JsonValue hover_preview_json(ExplorerView& view, kelv::App& app) {
    using core::json::JsonValue;
    const HoverPreviewState& state = hover_state(view);
    const core::HoverPreview& hover = state.hover;
    const bool known = hover.active() && hover.knows_length();
    const JsonValue progress = known ? JsonValue(std::clamp(hover.position / hover.duration, 0.0, 1.0)) : JsonValue();
    const float slider = view.status_bar.read(app).tile_slider->track_width;
    return JsonValue(core::json::JsonObject{
        {"path", hover.active() ? JsonValue(hover.path) : JsonValue()},
        {"duration", known ? JsonValue(hover.duration) : JsonValue()},
        {"position", hover.active() ? JsonValue(hover.position) : JsonValue()},
        {"scrubbing", JsonValue(hover.scrubbing)},
        {"progress", progress},
        {"engine", JsonValue(state.engine != nullptr)},
        {"starting", JsonValue(state.starting.has_value())},
        {"still", JsonValue(state.still.pending)},
        {"ticks", JsonValue(state.ticking)},
        {"picture", state.frame ? JsonValue(state.frame->seconds) : JsonValue()},
        {"dwell", JsonValue(state.dwell.has_value())},
        {"bar_width", JsonValue(static_cast<double>(state.seen->bar.width))},
        {"slider_width", JsonValue(static_cast<double>(slider))},
    });
}

} // namespace vorna::ui

// Redraws a window when the thumbnail, video-length or application-icon
// workers have new results: every burst of a pool's signals becomes one redraw on the
// main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "kelv/app/app.h"

namespace vorna::ui {

class ThumbnailWorkers;
class VideoDurations;
class WindowSignals;
struct ExplorerView;

// The window's place among a pool's subscribers; dropping it ends the listener.
class RepaintSubscription {
public:
    RepaintSubscription(WindowSignals& signals, std::uint64_t number) : signals_(&signals), number_(number) {}
    ~RepaintSubscription();
    RepaintSubscription(const RepaintSubscription&) = delete;
    RepaintSubscription& operator=(const RepaintSubscription&) = delete;

private:
    WindowSignals* signals_;
    std::uint64_t number_;
};

// Icons come in bursts as a folder's desktop files are read: the listener
// waits this long after a signal so that the burst is drawn at once.
inline constexpr std::chrono::milliseconds app_icon_settle{120};

// Subscribes the view to the pool; a redraw of a view that is gone does nothing.
[[nodiscard]] std::shared_ptr<RepaintSubscription> thumbnail_repaint_listener(ThumbnailWorkers& workers,
                                                                              kelv::WeakEntity<ExplorerView> view,
                                                                              kelv::App& app);
[[nodiscard]] std::shared_ptr<RepaintSubscription> duration_repaint_listener(VideoDurations& durations,
                                                                             kelv::WeakEntity<ExplorerView> view,
                                                                             kelv::App& app);
[[nodiscard]] std::shared_ptr<RepaintSubscription> app_icon_repaint_listener(ThumbnailWorkers& workers,
                                                                             kelv::WeakEntity<ExplorerView> view,
                                                                             kelv::App& app);

} // namespace vorna::ui

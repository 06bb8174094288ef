#include "ui/explorer/repaint_listeners.h"

#include <atomic>

#include "ui/explorer/explorer_view.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/listing/video_durations.h"

namespace vorna::ui {

namespace {

std::shared_ptr<RepaintSubscription> repaint_listener(WindowSignals& signals, kelv::WeakEntity<ExplorerView> view,
                                                      kelv::App& app, std::chrono::milliseconds settle) {
    // Set from the first signal of a burst until its redraw runs: the signals
    // in between join that redraw.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    // The dispatcher is held weakly: a redraw still waiting for its delay
    // must not keep the dispatcher that holds it alive.
    std::weak_ptr<kelv::PlatformDispatcher> dispatcher = app.foreground_executor().dispatcher();
    auto redraw = [pending, app = &app, view] {
        pending->store(false);
        view.update(*app, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    };
    auto post = [dispatcher, redraw] {
        if (std::shared_ptr<kelv::PlatformDispatcher> live = dispatcher.lock()) {
            (void)live->dispatch_on_main_thread(kelv::Runnable(redraw), kelv::Priority::medium);
        }
    };
    // Called on the workers' threads; it only posts. Nothing waits between
    // bursts, so a window that closes leaves no work behind.
    const std::uint64_t number = signals.subscribe([pending, dispatcher, post, settle] {
        if (pending->exchange(true)) return;
        if (settle.count() == 0) {
            post();
        } else if (std::shared_ptr<kelv::PlatformDispatcher> live = dispatcher.lock()) {
            live->dispatch_after(settle, kelv::Runnable(post));
        }
    });
    return std::make_shared<RepaintSubscription>(signals, number);
}

} // namespace

RepaintSubscription::~RepaintSubscription() { signals_->unsubscribe(number_); }

std::shared_ptr<RepaintSubscription> thumbnail_repaint_listener(ThumbnailWorkers& workers,
                                                                kelv::WeakEntity<ExplorerView> view, kelv::App& app) {
    return repaint_listener(workers.signals(), std::move(view), app, std::chrono::milliseconds{0});
}

std::shared_ptr<RepaintSubscription> duration_repaint_listener(VideoDurations& durations,
                                                               kelv::WeakEntity<ExplorerView> view, kelv::App& app) {
    return repaint_listener(durations.signals(), std::move(view), app, std::chrono::milliseconds{0});
}

std::shared_ptr<RepaintSubscription> app_icon_repaint_listener(ThumbnailWorkers& workers,
                                                               kelv::WeakEntity<ExplorerView> view, kelv::App& app) {
    return repaint_listener(workers.signals(), std::move(view), app, app_icon_settle);
}

} // namespace vorna::ui

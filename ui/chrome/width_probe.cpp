#include "ui/chrome/width_probe.h"

#include <cmath>

#include "kelv/element/media.h"
#include "ui/chrome/chrome_view.h"

namespace vorna::ui {

bool width_changed(float measured, float stored) { return std::abs(measured - stored) > 0.5f; }

kelv::AnyElement width_probe(std::function<float()> stored, std::function<void(float)> store,
                             kelv::WeakEntity<ChromeView> view, kelv::App& app) {
    return kelv::canvas([stored = std::move(stored), store = std::move(store), view, app = &app](
                            kelv::Bounds b, kelv::CanvasPainter&) {
               if (!width_changed(b.size.width, stored())) return;
               store(b.size.width);
               // Painting is no time to render: the new width takes effect in the next frame.
               app->foreground_executor()
                   .spawn([view, app]() -> kelv::Task<void> {
                       view.update(*app, [](ChromeView&, ChromeView::Cx& cx) { cx.notify(); });
                       co_return;
                   })
                   .detach();
           })
        // Paints again only when its place changes, which is when a new width can show:
        // an unchanged bar costs no repaint of its band.
        .depends_on()
        .absolute()
        .inset(0);
}

} // namespace vorna::ui

#include "ui/explorer/gpu_check.h"

#include "platform/engine_worker/gpu_device.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"

namespace vorna::ui {

GpuAvailability gpu_probe() {
    return platform::gpu_device_available() ? GpuAvailability::available : GpuAvailability::not_available;
}

void gpu_check_task(ExplorerView::Cx& cx) {
    cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
          // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
          kelv::Task<GpuAvailability> probing = app.app().background_executor().spawn([] { return gpu_probe(); });
          const GpuAvailability answer = co_await probing;
          weak.update(app.app(), [answer](ExplorerView& view, ExplorerView::Cx& cx) {
              view.index_edits->gpu_available = answer;
              cx.notify();
          });
      }).detach();
}

} // namespace vorna::ui

// Whether the engines can use a graphics card, as a window knows it: the
// Content Index Settings sheet says indexing is slow without one. Asked once
// the sheet opens, off the window thread; the answer lives with the window.
#pragma once

#include <cstdint>

namespace kelv {
template <typename T>
class Context;
}

namespace vorna::ui {

struct ExplorerView;

enum class GpuAvailability : std::uint8_t { unknown, available, not_available };

// The process-wide answer; the first ask may start an engine worker, so it
// is for the background executor only.
GpuAvailability gpu_probe();

// Runs `gpu_probe` in the background, then stores its answer in the view and
// redraws it; nothing when the view is gone by then.
void gpu_check_task(kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui

// Whether the local engines can use a graphics card, asked once per process.
// The engines run in the engine worker, so the worker's own selection is the
// answer; a build whose worker has no graphics-card backend knows the answer
// without starting one.
#pragma once

namespace vorna::platform {

// Only the processor backend is built into the worker's model libraries
// (platform/model_worker/vendored.cmake); a test checks the worker agrees.
inline constexpr bool engine_gpu_backend_built = false;

// Blocks the first caller while a worker is asked (concurrent callers wait
// for the same answer): call it off the window thread. A worker that cannot
// be started or does not answer counts as no graphics card.
bool gpu_device_available();

} // namespace vorna::platform

#include "platform/engine_worker/gpu_device.h"

#include "platform/engine_worker/engine_worker.h"

namespace vorna::platform {

bool gpu_device_available() {
    static const bool available = [] {
        if constexpr (!engine_gpu_backend_built) {
            return false;
        } else {
            const std::optional<std::filesystem::path> program = engine_worker_program();
            if (!program) return false;
            EngineWorker worker{EngineWorkerOptions{.argv = {program->string()}}};
            return worker.probe_gpu().value_or(false);
        }
    }();
    return available;
}

} // namespace vorna::platform

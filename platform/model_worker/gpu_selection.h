// Which GPU the model libraries run on, decided once per process: a discrete
// GPU that both the Vulkan loader and ggml's devices name alike, or none (the
// CPU). The Vulkan loader is opened at run time, never linked, so the worker
// starts on machines without it; the Vulkan entry points a GPU backend calls
// are exported here and forward to it. There are no Vulkan headers on the
// build machines, so the few types the probe needs are declared here.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct lm_ggml_backend_device;

namespace vorna::platform {

struct GpuSelection {
    bool present = false;
    lm_ggml_backend_device* device = nullptr; // meaningful when present
    // GPU and integrated-GPU devices before it in ggml's order; 0 when none.
    std::uint32_t index = 0;
};

// Computed on the first call (concurrent callers wait for it), then kept.
const GpuSelection& gpu_selection();

// "libvulkan.so.1", opened at most once with every symbol bound; null when it
// could not be opened.
void* vulkan_loader();

// The one-time set-up of the llama and multimodal libraries: their logs
// silenced, the backends initialised. Runs once however many callers come.
void embedding_library_setup();

// The names of the discrete GPUs the loader behind this lookup function
// reports (invalid UTF-8 replaced); none when anything on the way fails.
using VulkanLookup = void* (*)(void* instance, const char* name);
std::vector<std::string> discrete_vulkan_gpu_names(VulkanLookup get_instance_proc_addr);

// The selection over this loader (null: none), probed afresh.
GpuSelection compute_gpu_selection(void* loader);

// What the four exported entry points do, over one loader (null: none):
// each looks its function up on its first call and forwards to it; without
// one the lookups answer null and the other two do nothing.
class VulkanForwarder {
public:
    explicit VulkanForwarder(void* loader) : loader_(loader) {}
    void* get_instance_proc_addr(void* instance, const char* name);
    void* get_device_proc_addr(void* device, const char* name);
    void get_physical_device_features2(void* physical_device, void* features);
    void cmd_copy_buffer(void* command_buffer, void* source, void* destination, std::uint32_t region_count,
                         const void* regions);

private:
    struct Function {
        std::once_flag once;
        void* address = nullptr;
    };
    void* resolve(Function& function, const char* name);

    void* loader_;
    Function instance_lookup_, device_lookup_, features_, copy_;
};

// A ggml device as the walk sees it.
struct GgmlDeviceView {
    enum class Kind : std::uint8_t { cpu, gpu, integrated_gpu, other };
    Kind kind = Kind::cpu;
    std::optional<std::string> description;
};
// The first discrete device whose description equals one of the names
// byte for byte, with its index among the GPU-like devices; none otherwise.
struct GpuMatch {
    std::size_t position = 0; // in `devices`
    std::uint32_t index = 0;
};
std::optional<GpuMatch> match_gpu_device(std::span<const GgmlDeviceView> devices,
                                         std::span<const std::string> vulkan_names);

} // namespace vorna::platform

// The Vulkan entry points ggml's Vulkan backend calls directly; each forwards
// to the loader, or answers null / does nothing without one.
extern "C" {
void* vkGetInstanceProcAddr(void* instance, const char* name);
void* vkGetDeviceProcAddr(void* device, const char* name);
void vkGetPhysicalDeviceFeatures2(void* physical_device, void* features);
void vkCmdCopyBuffer(void* command_buffer, void* source, void* destination, std::uint32_t region_count,
                     const void* regions);
}

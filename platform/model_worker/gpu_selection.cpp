#include "platform/model_worker/gpu_selection.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/shared_library.h"
#include "base/utf8.h"
#include "ggml-backend.h"
#include "llama.h"
#include "mtmd-helper.h"
#include "mtmd.h"

namespace vorna::platform {
namespace {

// The parts of the Vulkan interface the probe uses, as the loader lays them out.
using VkResult = std::int32_t;
constexpr VkResult vk_success = 0;
constexpr VkResult vk_incomplete = 5;
constexpr std::int32_t vk_structure_type_instance_create_info = 1;
constexpr std::int32_t vk_physical_device_type_discrete_gpu = 2;

struct VkInstanceCreateInfo {
    std::int32_t type = vk_structure_type_instance_create_info;
    const void* next = nullptr;
    std::uint32_t flags = 0;
    const void* application = nullptr;
    std::uint32_t layer_count = 0;
    const char* const* layers = nullptr;
    std::uint32_t extension_count = 0;
    const char* const* extensions = nullptr;
};
// VkPhysicalDeviceProperties begins with four 32-bit numbers, the device
// type and the 256-byte name; the limits after them are far smaller than
// the room left here.
struct alignas(16) VkPhysicalDeviceProperties {
    std::uint32_t api_version, driver_version, vendor, device;
    std::int32_t device_type;
    char device_name[256];
    unsigned char rest[4096];
};

using CreateInstance = VkResult (*)(const VkInstanceCreateInfo*, const void*, void**);
using EnumeratePhysicalDevices = VkResult (*)(void*, std::uint32_t*, void**);
using GetPhysicalDeviceProperties = void (*)(void*, VkPhysicalDeviceProperties*);
using DestroyInstance = void (*)(void*, const void*);

template <typename Function>
Function look_up(VulkanLookup lookup, void* instance, const char* name) {
    return reinterpret_cast<Function>(lookup(instance, name));
}

void discard_log(enum lm_ggml_log_level, const char*, void*) {}

GgmlDeviceView::Kind kind_of(enum lm_ggml_backend_dev_type type) {
    switch (type) {
    case LM_GGML_BACKEND_DEVICE_TYPE_CPU: return GgmlDeviceView::Kind::cpu;
    case LM_GGML_BACKEND_DEVICE_TYPE_GPU: return GgmlDeviceView::Kind::gpu;
    case LM_GGML_BACKEND_DEVICE_TYPE_IGPU: return GgmlDeviceView::Kind::integrated_gpu;
    default: return GgmlDeviceView::Kind::other;
    }
}

} // namespace

GpuSelection compute_gpu_selection(void* loader) {
    if (!loader) return {};
    VulkanLookup lookup = nullptr;
    if (!base::find_function(base::SharedLibrary{loader}, "vkGetInstanceProcAddr", lookup)) return {};
    const std::vector<std::string> names = discrete_vulkan_gpu_names(lookup);
    if (names.empty()) return {};
    embedding_library_setup();
    std::vector<lm_ggml_backend_dev_t> handles;
    std::vector<GgmlDeviceView> devices;
    for (std::size_t i = 0; i < lm_ggml_backend_dev_count(); ++i) {
        lm_ggml_backend_dev_t device = lm_ggml_backend_dev_get(i);
        const char* description = lm_ggml_backend_dev_description(device);
        handles.push_back(device);
        devices.push_back({kind_of(lm_ggml_backend_dev_type(device)),
                           description ? std::optional<std::string>(description) : std::nullopt});
    }
    const auto match = match_gpu_device(devices, names);
    if (!match) return {};
    return {true, handles[match->position], match->index};
}

void* vulkan_loader() {
    static void* const loader = [] {
        const auto opened = base::open_library("libvulkan.so.1");
        return opened ? opened->handle : nullptr;
    }();
    return loader;
}

void embedding_library_setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(discard_log, nullptr);
        mtmd_log_set(discard_log, nullptr);
        mtmd_helper_log_set(discard_log, nullptr);
        llama_backend_init();
    });
}

const GpuSelection& gpu_selection() {
    static const GpuSelection selection = compute_gpu_selection(vulkan_loader());
    return selection;
}

std::vector<std::string> discrete_vulkan_gpu_names(VulkanLookup lookup) {
    std::vector<std::string> names;
    const auto create = look_up<CreateInstance>(lookup, nullptr, "vkCreateInstance");
    if (!create) return names;
    const VkInstanceCreateInfo info;
    void* instance = nullptr;
    if (create(&info, nullptr, &instance) != vk_success || !instance) return names;
    const auto enumerate = look_up<EnumeratePhysicalDevices>(lookup, instance, "vkEnumeratePhysicalDevices");
    const auto properties_of = look_up<GetPhysicalDeviceProperties>(lookup, instance, "vkGetPhysicalDeviceProperties");
    std::uint32_t count = 0;
    if (enumerate && properties_of && enumerate(instance, &count, nullptr) == vk_success && count >= 1) {
        std::vector<void*> devices(count);
        const VkResult listed = enumerate(instance, &count, devices.data());
        if (listed == vk_success || listed == vk_incomplete) {
            devices.resize(std::min<std::size_t>(count, devices.size()));
            for (void* device : devices) {
                VkPhysicalDeviceProperties properties{};
                properties_of(device, &properties);
                if (properties.device_type != vk_physical_device_type_discrete_gpu) continue;
                const std::size_t length = ::strnlen(properties.device_name, sizeof properties.device_name);
                names.push_back(base::utf8_lossy(std::string_view(properties.device_name, length)));
            }
        }
    }
    if (const auto destroy = look_up<DestroyInstance>(lookup, instance, "vkDestroyInstance")) destroy(instance, nullptr);
    return names;
}

void* VulkanForwarder::resolve(Function& function, const char* name) {
    std::call_once(function.once, [&] {
        if (loader_) function.address = base::find_symbol(base::SharedLibrary{loader_}, name);
    });
    return function.address;
}

void* VulkanForwarder::get_instance_proc_addr(void* instance, const char* name) {
    const auto forward = reinterpret_cast<void* (*)(void*, const char*)>(resolve(instance_lookup_, "vkGetInstanceProcAddr"));
    return forward ? forward(instance, name) : nullptr;
}

void* VulkanForwarder::get_device_proc_addr(void* device, const char* name) {
    const auto forward = reinterpret_cast<void* (*)(void*, const char*)>(resolve(device_lookup_, "vkGetDeviceProcAddr"));
    return forward ? forward(device, name) : nullptr;
}

void VulkanForwarder::get_physical_device_features2(void* physical_device, void* features) {
    const auto forward = reinterpret_cast<void (*)(void*, void*)>(resolve(features_, "vkGetPhysicalDeviceFeatures2"));
    if (forward) forward(physical_device, features);
}

void VulkanForwarder::cmd_copy_buffer(void* command_buffer, void* source, void* destination,
                                      std::uint32_t region_count, const void* regions) {
    const auto forward = reinterpret_cast<void (*)(void*, void*, void*, std::uint32_t, const void*)>(
        resolve(copy_, "vkCmdCopyBuffer"));
    if (forward) forward(command_buffer, source, destination, region_count, regions);
}

std::optional<GpuMatch> match_gpu_device(std::span<const GgmlDeviceView> devices,
                                         std::span<const std::string> vulkan_names) {
    std::uint32_t gpus_before = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const GgmlDeviceView& device = devices[i];
        if (device.kind != GgmlDeviceView::Kind::gpu && device.kind != GgmlDeviceView::Kind::integrated_gpu) continue;
        if (device.kind == GgmlDeviceView::Kind::gpu && device.description) {
            for (const auto& name : vulkan_names)
                if (name == *device.description) return GpuMatch{i, gpus_before};
        }
        ++gpus_before;
    }
    return std::nullopt;
}

} // namespace vorna::platform

namespace {
vorna::platform::VulkanForwarder& process_forwarder() {
    static vorna::platform::VulkanForwarder forwarder(vorna::platform::vulkan_loader());
    return forwarder;
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance, const char* name) {
    return process_forwarder().get_instance_proc_addr(instance, name);
}

__attribute__((visibility("default"))) void* vkGetDeviceProcAddr(void* device, const char* name) {
    return process_forwarder().get_device_proc_addr(device, name);
}

__attribute__((visibility("default"))) void vkGetPhysicalDeviceFeatures2(void* physical_device, void* features) {
    process_forwarder().get_physical_device_features2(physical_device, features);
}

__attribute__((visibility("default"))) void vkCmdCopyBuffer(void* command_buffer, void* source, void* destination,
                                                            std::uint32_t region_count, const void* regions) {
    process_forwarder().cmd_copy_buffer(command_buffer, source, destination, region_count, regions);
}

} // extern "C"

// A stand-in for the Vulkan loader, for the GPU selection tests: it reports
// an integrated GPU, then a discrete one, and keeps count of what it is
// asked. Only its C entry points matter; the layouts match the loader's.
#include <cstdint>
#include <cstring>

namespace {

int instances_created = 0;
int instances_destroyed = 0;
std::uint32_t regions_copied = 0;
int integrated = 0, discrete = 0;

struct CreateInfo;
struct Properties {
    std::uint32_t api_version, driver_version, vendor, device;
    std::int32_t device_type;
    char device_name[256];
};

std::int32_t create_instance(const CreateInfo*, const void*, void** instance) {
    ++instances_created;
    *instance = &instances_created;
    return 0;
}

std::int32_t enumerate_devices(void*, std::uint32_t* count, void** devices) {
    if (!devices) {
        *count = 2;
        return 0;
    }
    const std::uint32_t wanted = *count;
    void* const all[] = {&integrated, &discrete};
    for (std::uint32_t i = 0; i < wanted && i < 2; ++i) devices[i] = all[i];
    *count = wanted < 2 ? wanted : 2;
    return wanted < 2 ? 5 : 0;
}

void device_properties(void* device, Properties* properties) {
    std::memset(properties, 0, sizeof *properties);
    properties->device_type = device == &discrete ? 2 : 1;
    std::strcpy(properties->device_name, device == &discrete ? "Fake Discrete GPU" : "Fake Integrated GPU");
}

void destroy_instance(void*, const void*) { ++instances_destroyed; }

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance, const char* name) {
    if (!instance && std::strcmp(name, "vkCreateInstance") == 0) return reinterpret_cast<void*>(&create_instance);
    if (!instance) return nullptr;
    if (std::strcmp(name, "vkEnumeratePhysicalDevices") == 0) return reinterpret_cast<void*>(&enumerate_devices);
    if (std::strcmp(name, "vkGetPhysicalDeviceProperties") == 0) return reinterpret_cast<void*>(&device_properties);
    if (std::strcmp(name, "vkDestroyInstance") == 0) return reinterpret_cast<void*>(&destroy_instance);
    return nullptr;
}

__attribute__((visibility("default"))) void vkCmdCopyBuffer(void*, void*, void*, std::uint32_t region_count,
                                                            const void*) {
    regions_copied += region_count;
}

__attribute__((visibility("default"))) void* vkGetDeviceProcAddr(void*, const char* name) {
    return std::strcmp(name, "vkCmdCopyBuffer") == 0 ? reinterpret_cast<void*>(&vkCmdCopyBuffer) : nullptr;
}

__attribute__((visibility("default"))) void vkGetPhysicalDeviceFeatures2(void*, void* features) {
    *static_cast<std::uint32_t*>(features) = 0xFEA7u;
}

__attribute__((visibility("default"))) int fake_vulkan_instances_created() { return instances_created; }
__attribute__((visibility("default"))) int fake_vulkan_instances_destroyed() { return instances_destroyed; }
__attribute__((visibility("default"))) std::uint32_t fake_vulkan_regions_copied() { return regions_copied; }
}

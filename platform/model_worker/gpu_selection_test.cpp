#include "platform/model_worker/gpu_selection.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>

namespace vorna::platform {
namespace {

using Kind = GgmlDeviceView::Kind;

// A loader's lookup whose every answer a test sets: which functions exist,
// what they report and how often the instance was destroyed.
struct ScriptedVulkan {
    bool has_create = true;
    std::int32_t create_result = 0;
    bool has_enumerate = true;
    std::int32_t count_result = 0;
    std::uint32_t count = 0;
    std::int32_t list_result = 0;
    std::uint32_t listed = 0;
    std::vector<std::pair<std::int32_t, std::string>> devices; // type, name
    int destroyed = 0;
};
ScriptedVulkan script;

struct Properties {
    std::uint32_t api_version, driver_version, vendor, device;
    std::int32_t device_type;
    char device_name[256];
};

std::int32_t scripted_create(const void*, const void*, void** instance) {
    if (script.create_result == 0) *instance = &script;
    return script.create_result;
}
std::int32_t scripted_enumerate(void*, std::uint32_t* count, void** devices) {
    if (!devices) {
        *count = script.count;
        return script.count_result;
    }
    *count = std::min(*count, script.listed);
    for (std::uint32_t i = 0; i < *count; ++i) devices[i] = &script.devices[i];
    return script.list_result;
}
void scripted_properties(void* device, Properties* properties) {
    const auto& [type, name] = *static_cast<std::pair<std::int32_t, std::string>*>(device);
    properties->device_type = type;
    std::memcpy(properties->device_name, name.c_str(), name.size() + 1);
}
void scripted_destroy(void*, const void*) { ++script.destroyed; }

void* scripted_lookup(void* instance, const char* name) {
    const std::string_view wanted(name);
    if (!instance) return wanted == "vkCreateInstance" && script.has_create ? reinterpret_cast<void*>(&scripted_create)
                                                                            : nullptr;
    if (wanted == "vkEnumeratePhysicalDevices" && script.has_enumerate)
        return reinterpret_cast<void*>(&scripted_enumerate);
    if (wanted == "vkGetPhysicalDeviceProperties") return reinterpret_cast<void*>(&scripted_properties);
    if (wanted == "vkDestroyInstance") return reinterpret_cast<void*>(&scripted_destroy);
    return nullptr;
}

TEST(VulkanProbe, NamesTheDiscreteGpusOfWhateverTheLoaderReports) {
    const auto two = [] {
        ScriptedVulkan s;
        s.count = s.listed = 2;
        s.devices = {{1, "Integrated"}, {2, "Discrete \xff"}};
        return s;
    };
    struct Case {
        const char* what;
        ScriptedVulkan vulkan;
        std::vector<std::string> names;
        int destroyed;
    };
    std::vector<Case> cases;
    cases.push_back({"integrated and discrete, invalid UTF-8 replaced", two(), {"Discrete \xEF\xBF\xBD"}, 1});
    auto c = two();
    c.has_create = false;
    cases.push_back({"no vkCreateInstance", c, {}, 0});
    c = two();
    c.create_result = -9;
    cases.push_back({"the instance fails", c, {}, 0});
    c = two();
    c.count = 0;
    cases.push_back({"no devices", c, {}, 1});
    c = two();
    c.count_result = -3;
    cases.push_back({"the count fails", c, {}, 1});
    c = two();
    c.list_result = -3;
    cases.push_back({"the list fails", c, {}, 1});
    c = two();
    c.has_enumerate = false;
    cases.push_back({"no vkEnumeratePhysicalDevices", c, {}, 1});
    c = two();
    c.devices = {{2, "First"}, {2, "Second"}};
    c.listed = 1;
    c.list_result = 5;
    cases.push_back({"an incomplete list is still used", c, {"First"}, 1});
    c = two();
    c.devices[1].first = 1;
    cases.push_back({"integrated only", c, {}, 1});
    for (auto& one : cases) {
        script = one.vulkan;
        EXPECT_EQ(discrete_vulkan_gpu_names(&scripted_lookup), one.names) << one.what;
        EXPECT_EQ(script.destroyed, one.destroyed) << one.what;
    }
}

TEST(GpuMatch, TakesTheFirstDiscreteDeviceNamedExactlyAsVulkanNamesIt) {
    const std::vector<std::string> names = {"Fast GPU"};
    const struct {
        const char* what;
        std::vector<GgmlDeviceView> devices;
        std::optional<std::pair<std::size_t, std::uint32_t>> match; // position, index
    } cases[] = {
        {"nothing but the CPU", {{Kind::cpu, "CPU"}}, std::nullopt},
        {"integrated only", {{Kind::cpu, "CPU"}, {Kind::integrated_gpu, "Fast GPU"}}, std::nullopt},
        {"integrated before the matching discrete",
         {{Kind::cpu, "CPU"}, {Kind::integrated_gpu, "Slow GPU"}, {Kind::gpu, "Fast GPU"}},
         std::pair<std::size_t, std::uint32_t>{2, 1}},
        {"a description one space off", {{Kind::gpu, "Fast  GPU"}}, std::nullopt},
        {"no description, then the match", {{Kind::gpu, std::nullopt}, {Kind::other, "Fast GPU"}, {Kind::gpu, "Fast GPU"}},
         std::pair<std::size_t, std::uint32_t>{2, 1}},
    };
    for (const auto& c : cases) {
        const auto match = match_gpu_device(c.devices, names);
        ASSERT_EQ(match.has_value(), c.match.has_value()) << c.what;
        if (match) EXPECT_EQ(std::pair(match->position, match->index), *c.match) << c.what;
    }
}

TEST(VulkanForwarder, WithoutALoaderLooksUpNothingAndDoesNothing) {
    VulkanForwarder none(nullptr);
    EXPECT_EQ(none.get_instance_proc_addr(nullptr, "vkCreateInstance"), nullptr);
    EXPECT_EQ(none.get_device_proc_addr(nullptr, "vkCmdCopyBuffer"), nullptr);
    std::uint32_t features = 0;
    none.get_physical_device_features2(nullptr, &features);
    none.cmd_copy_buffer(nullptr, nullptr, nullptr, 3, nullptr);
    EXPECT_EQ(features, 0u);
}

class FakeVulkanLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(loader, nullptr) << ::dlerror(); }
    template <typename Function>
    Function symbol(const char* name) {
        return reinterpret_cast<Function>(::dlsym(loader, name));
    }
    // Kept open, as the program keeps its loader.
    void* loader = ::dlopen(VORNA_FAKE_VULKAN_LOADER, RTLD_NOW | RTLD_LOCAL);
};

TEST_F(FakeVulkanLoader, TheEntryPointsForwardToTheLoader) {
    VulkanForwarder forwarder(loader);
    EXPECT_NE(forwarder.get_instance_proc_addr(nullptr, "vkCreateInstance"), nullptr);
    EXPECT_EQ(forwarder.get_device_proc_addr(nullptr, "vkCmdCopyBuffer"), symbol<void*>("vkCmdCopyBuffer"));
    std::uint32_t features = 0;
    forwarder.get_physical_device_features2(nullptr, &features);
    EXPECT_EQ(features, 0xFEA7u);
    const auto copied = symbol<std::uint32_t (*)()>("fake_vulkan_regions_copied");
    const std::uint32_t before = copied();
    forwarder.cmd_copy_buffer(nullptr, nullptr, nullptr, 3, nullptr);
    EXPECT_EQ(copied(), before + 3);
}

TEST_F(FakeVulkanLoader, ADiscreteGpuWithoutAMatchingGgmlDeviceSelectsNothing) {
    const auto lookup = symbol<VulkanLookup>("vkGetInstanceProcAddr");
    const auto created = symbol<int (*)()>("fake_vulkan_instances_created");
    const auto destroyed = symbol<int (*)()>("fake_vulkan_instances_destroyed");
    const int before = created();
    EXPECT_EQ(discrete_vulkan_gpu_names(lookup), std::vector<std::string>{"Fake Discrete GPU"});
    // The model libraries here have the CPU alone.
    const GpuSelection selection = compute_gpu_selection(loader);
    EXPECT_FALSE(selection.present);
    EXPECT_EQ(selection.index, 0u);
    EXPECT_EQ(created(), before + 2);
    EXPECT_EQ(destroyed(), created());
}

TEST(GpuSelection, IsNoneOnTheseMachinesAndTheSameAnswerEveryTime) {
    const GpuSelection& first = gpu_selection();
    EXPECT_FALSE(first.present);
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(first.device, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(&gpu_selection(), &first);
}

} // namespace
} // namespace vorna::platform

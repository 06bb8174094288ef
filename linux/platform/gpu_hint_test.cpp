#include "linux/platform/gpu_hint.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <vector>

#include "linux/log/log.h"
#include "test_support/temp_folder.h"

namespace kelv::linux_platform {
namespace {

class GpuHintTest : public vorna::testing::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        previous_ = set_log_sink([this](LogLevel level, std::string_view target, std::string_view message) {
            logged.push_back(std::string(log_level_name(level)) + " " + std::string(target) + " " +
                             std::string(message));
        });
    }
    void TearDown() override { set_log_sink(std::move(previous_)); }

    void write_ids(const std::string& device_folder, const char* vendor, const char* device) {
        const auto folder = temp / "dev" / "char" / device_folder / "device";
        std::filesystem::create_directories(folder);
        if (vendor) {
            std::ofstream(folder / "vendor") << vendor;
        }
        if (device) {
            std::ofstream(folder / "device") << device;
        }
    }

    std::vector<std::string> logged;

  private:
    LogSink previous_;
};

TEST_F(GpuHintTest, ReadsBothIdsOfTheDevicesSysfsFolderAndLogsThem) {
    // Numbers past 8 and 12 bits exercise both halves of the split.
    write_ids("4660:1048575", "0x8086\n", "0x46a6\n");
    auto ids = gpu_ids_from_device_number(makedev(4660, 1048575), temp.path());
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (GpuIds{0x8086, 0x46a6}));
    EXPECT_EQ(logged, std::vector<std::string>{"INFO kelv_linux::linux::platform Compositor GPU hint: "
                                               "vendor=0x8086, device=0x46a6 (from dev 4660:1048575)"});

    logged.clear();
    write_ids("226:0", "0x1002", "0x73f");
    EXPECT_EQ(gpu_ids_from_device_number(makedev(226, 0), temp.path()), (GpuIds{0x1002, 0x73f}));
    EXPECT_EQ(logged, std::vector<std::string>{"INFO kelv_linux::linux::platform Compositor GPU hint: "
                                               "vendor=0x1002, device=0x073f (from dev 226:0)"});
}

TEST_F(GpuHintTest, MissingOrUnreadableIdsGiveNoneAndLogNothing) {
    write_ids("226:1", nullptr, "0x1234");
    write_ids("226:2", "0x8086", nullptr);
    write_ids("226:3", "0x8086", "vga");
    EXPECT_EQ(gpu_ids_from_device_number(makedev(226, 1), temp.path()), std::nullopt);
    EXPECT_EQ(gpu_ids_from_device_number(makedev(226, 2), temp.path()), std::nullopt);
    EXPECT_EQ(gpu_ids_from_device_number(makedev(226, 3), temp.path()), std::nullopt);
    EXPECT_EQ(gpu_ids_from_device_number(makedev(226, 9), temp.path()), std::nullopt);
    EXPECT_TRUE(logged.empty());
}

TEST(SysfsHexIdTest, AcceptedAndRefusedForms) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> id;
    };
    const Case cases[] = {
        {"0x8086\n", 0x8086},
        {"8086", 0x8086},
        {"  0X10de ", std::nullopt},
        {"0x+1af4", 0x1af4},
        {"+1af4", 0x1af4},
        {"0xffffffff", 0xffffffff},
        {"0x100000000", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"0x-1", std::nullopt},
        {"80 86", std::nullopt},
        {"0", 0},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_sysfs_hex_id(c.text), c.id) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace kelv::linux_platform

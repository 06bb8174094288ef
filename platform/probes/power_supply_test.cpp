// The battery probe over folders shaped like the kernel's power-supply class.
#include "platform/probes/power_supply.h"

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using Files = std::map<std::string, std::string>; // "SUPPLY/file" -> content

TEST(PowerSupplyProbe, OnBatteryOnlyWhileABatteryDischargesWithNoMainsOnline) {
    struct Case {
        const char* what;
        Files files;
        bool on_battery;
    };
    const std::vector<Case> cases = {
        {"a laptop on its charger",
         {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}},
         false},
        {"a laptop unplugged",
         {{"AC/type", "Mains\n"}, {"AC/online", "0\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}},
         true},
        {"a battery alone, white space around its values",
         {{"BAT1/type", "  Battery \n"}, {"BAT1/status", "\tDischarging\n\n"}},
         true},
        {"a desktop without a battery", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, false},
        {"a charging battery", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Charging\n"}}, false},
        {"a full battery", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Full\n"}}, false},
        {"a battery that is not charging", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Not charging\n"}}, false},
        {"status in another case", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "discharging\n"}}, false},
        {"a second battery discharging beside a full one",
         {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Full\n"}, {"BAT1/type", "Battery\n"},
          {"BAT1/status", "Discharging\n"}},
         true},
        {"a USB supply online is no mains supply",
         {{"hid-mouse/type", "Battery\n"}, {"hid-mouse/status", "Discharging\n"}, {"usb/type", "USB\n"},
          {"usb/online", "1\n"}},
         true},
        {"a supply without a type file", {{"BAT0/status", "Discharging\n"}}, false},
        {"a mains supply without its online file",
         {{"AC/type", "Mains\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}},
         true},
        {"an empty class folder", {}, false},
    };
    for (const auto& c : cases) {
        testing::TempFolder temp;
        std::filesystem::create_directories(temp / "power_supply");
        for (const auto& [file, content] : c.files) temp.write_file("power_supply/" + file, content);
        EXPECT_EQ(LinuxActivityProbe((temp / "power_supply").string()).on_battery(), c.on_battery) << c.what;
    }
}

TEST(PowerSupplyProbe, ReadsSuppliesThroughTheirDeviceLinksAndSkipsWhatItCannotRead) {
    testing::TempFolder temp;
    temp.write_file("devices/battery/type", "Battery\n");
    temp.write_file("devices/battery/status", "Discharging\n");
    std::filesystem::create_directories(temp / "class");
    std::filesystem::create_directory_symlink(temp / "devices/battery", temp / "class/BAT0");
    // A supply whose type is a folder, and one whose type is a dangling link.
    std::filesystem::create_directories(temp / "class/odd/type");
    std::filesystem::create_directories(temp / "class/gone");
    std::filesystem::create_symlink(temp / "nowhere", temp / "class/gone/type");
    const LinuxActivityProbe probe((temp / "class").string());
    EXPECT_TRUE(probe.on_battery());
    EXPECT_FALSE(probe.should_pause());
    EXPECT_EQ(probe.readiness(), 0.0);
    EXPECT_EQ(read_power_supplies((temp / "class").string()).size(), 3u);

    EXPECT_FALSE(LinuxActivityProbe((temp / "missing").string()).on_battery());
    EXPECT_TRUE(read_power_supplies((temp / "missing").string()).empty());
}

} // namespace
} // namespace vorna::platform

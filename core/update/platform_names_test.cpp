#include "core/update/platform_names.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(UpdatePlatformNames, ExecutablesRootsAndEntryNames) {
    const UpdatePlatform linux_dev_arm{.arch = 1, .channel = 1, .system = 2};
    const UpdatePlatform linux_x64{};
    const UpdatePlatform mac_dev{.channel = 1, .system = 0};
    const UpdatePlatform windows_arm{.arch = 1, .system = 1};
    EXPECT_EQ(package_root_name(linux_dev_arm, "1.1.9"), "vorna-dev-1.1.9-linux-arm64");
    EXPECT_EQ(package_root_name(linux_x64, "1.1.9"), "vorna-1.1.9-linux-x64");
    EXPECT_EQ(package_root_name(mac_dev, "1"), "Vorna Dev.app");
    EXPECT_EQ(package_root_name(windows_arm, "1"), "Vorna-win32-arm64");
    EXPECT_EQ(main_executable_path(linux_dev_arm), "bin/vorna-dev");
    EXPECT_EQ(explorer_executable_path(linux_x64), "bin/vorna-explorer");
    EXPECT_EQ(explorer_executable_path(mac_dev), "Contents/MacOS/vorna-explorer");
    EXPECT_EQ(main_executable_path(windows_arm), "Vorna.exe");
    EXPECT_TRUE(same_entry_name(update_system_windows, "VORNA.EXE", "Vorna.exe"));
    EXPECT_FALSE(same_entry_name(update_system_windows, "Ä.exe", "ä.exe"));
    EXPECT_FALSE(same_entry_name(update_system_linux, "VORNA.EXE", "Vorna.exe"));
    EXPECT_EQ(system_install_executable(false), "/opt/vorna/bin/vorna");
    EXPECT_EQ(system_install_executable(true), "/opt/vorna-dev/bin/vorna-dev");
    EXPECT_EQ(resolve_app_path("/nowhere/app", "bin/vorna", linux_x64), std::filesystem::path("/nowhere/app/bin/vorna"));
}

} // namespace
} // namespace vorna::core

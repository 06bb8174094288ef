// The names the update steps agree on for each platform: where the
// executables lie inside an app, the package's top folder, how two entry
// names compare and where a system-wide Linux installation lives.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/update/update_values.h"

namespace vorna::core {

std::string_view update_product_name(const UpdatePlatform& platform); // "vorna" or "vorna-dev"
std::string_view update_arch_name(const UpdatePlatform& platform);    // "x64" or "arm64"

std::string main_executable_path(const UpdatePlatform& platform);
std::string explorer_executable_path(const UpdatePlatform& platform);
std::string package_root_name(const UpdatePlatform& platform, std::string_view version);
bool same_entry_name(std::uint8_t system, std::string_view a, std::string_view b);
std::filesystem::path system_install_executable(bool development);

// The relative "/"-separated path joined onto the app root; on Windows a
// component that does not exist is matched ignoring ASCII letter case.
std::expected<std::filesystem::path, FsError> resolve_app_path(const std::filesystem::path& app_root,
                                                               std::string_view relative,
                                                               const UpdatePlatform& platform);

} // namespace vorna::core

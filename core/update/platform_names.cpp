#include "core/update/platform_names.h"

#include <cerrno>
#include <system_error>

#include "base/ascii.h"

namespace vorna::core {

using base::equal_ignoring_ascii_case;

std::string_view update_product_name(const UpdatePlatform& platform) {
    return platform.channel == 1 ? "vorna-dev" : "vorna";
}

std::string_view update_arch_name(const UpdatePlatform& platform) { return platform.arch == 1 ? "arm64" : "x64"; }

std::string main_executable_path(const UpdatePlatform& platform) {
    switch (platform.system) {
    case update_system_macos: return "Contents/MacOS/Vorna";
    case update_system_windows: return "Vorna.exe";
    default: return "bin/" + std::string(update_product_name(platform));
    }
}

std::string explorer_executable_path(const UpdatePlatform& platform) {
    switch (platform.system) {
    case update_system_macos: return "Contents/MacOS/vorna-explorer";
    case update_system_windows: return "vorna-explorer.exe";
    default: return "bin/" + std::string(update_product_name(platform)) + "-explorer";
    }
}

std::string package_root_name(const UpdatePlatform& platform, std::string_view version) {
    switch (platform.system) {
    case update_system_macos: return platform.channel == 1 ? "Vorna Dev.app" : "Vorna.app";
    case update_system_windows: return "Vorna-win32-" + std::string(update_arch_name(platform));
    default:
        return std::string(update_product_name(platform)) + "-" + std::string(version) + "-linux-" +
               std::string(update_arch_name(platform));
    }
}

bool same_entry_name(std::uint8_t system, std::string_view a, std::string_view b) {
    return system == update_system_windows ? equal_ignoring_ascii_case(a, b) : a == b;
}

std::filesystem::path system_install_executable(bool development) {
    const std::string product = development ? "vorna-dev" : "vorna";
    return std::filesystem::path("/opt") / product / "bin" / product;
}

std::expected<std::filesystem::path, FsError> resolve_app_path(const std::filesystem::path& app_root,
                                                               std::string_view relative,
                                                               const UpdatePlatform& platform) {
    std::filesystem::path path = app_root;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string component(relative.substr(start, slash - start));
        start = slash + 1;
        std::filesystem::path joined = path / component;
        std::error_code error;
        if (platform.system == update_system_windows && !std::filesystem::exists(std::filesystem::symlink_status(joined, error))) {
            std::filesystem::directory_iterator entries(path, error);
            if (error) return os_fail(error.value());
            bool found = false;
            for (const auto& entry : entries) {
                if (equal_ignoring_ascii_case(entry.path().filename().string(), component)) {
                    joined = entry.path();
                    found = true;
                    break;
                }
            }
            if (!found) return message_fail(ErrorKind::NotFound, relative);
        }
        path = std::move(joined);
    }
    return path;
}

} // namespace vorna::core

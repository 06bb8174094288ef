#include "platform/update/update_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/naming/white_space.h"
#include "core/update/platform_names.h"
#include "core/update/update_records.h"
#include "platform/app_env/data_folder.h"
#include "platform/core_os/safe_delete.h"

namespace vorna::platform {

namespace {

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

bool is_hex_digits(std::string_view text) {
    if (text.size() != 16) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::filesystem::path feed_copy_of(std::filesystem::path archive) { return archive.replace_extension("feed"); }

// Removes an entry below its parent without following a link at any depth.
void remove_tree(const std::filesystem::path& path) {
    if (path.empty() || !path.has_parent_path() || !path.has_filename()) return;
    base::UniqueFd parent(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return;
    (void)safe_delete_at(parent.get(), path.filename().c_str(), 0, [](std::uint64_t, const struct stat&) { return true; });
}

} // namespace

std::optional<InstalledApp> installed_app_record(const core::UpdatePlatform& platform) {
    if (platform.channel == 1) {
        if (auto value = env_value("VORNA_DEV_UPDATE_INSTALL");
            value && base::is_valid_utf8(*value) && !core::trim_white_space(*value).empty())
            return InstalledApp{.path = *value, .platform = platform, .debian = false};
    }
    const std::optional<std::filesystem::path> executable = running_executable();
    if (!executable) return std::nullopt;
    const std::optional<std::filesystem::path> real = resolved(*executable);
    if (!real) return std::nullopt;
    return installed_app_for_executable(*real, platform);
}

std::optional<InstalledApp> installed_app_for_executable(const std::filesystem::path& executable,
                                                         const core::UpdatePlatform& platform) {
    const int levels = platform.system == core::update_system_macos ? 3 : platform.system == core::update_system_windows ? 1 : 2;
    std::filesystem::path app = executable;
    for (int i = 0; i < levels; ++i) {
        if (!app.has_parent_path() || app.parent_path() == app) return std::nullopt;
        app = app.parent_path();
    }
    bool ours = false;
    for (const std::string& relative :
         {core::main_executable_path(platform), core::explorer_executable_path(platform)}) {
        const auto joined = core::resolve_app_path(app, relative, platform);
        if (!joined) continue;
        if (const auto real = resolved(*joined); real && *real == executable) ours = true;
    }
    if (!ours) return std::nullopt;
    const char* identity = platform.system == core::update_system_macos     ? "Contents/Resources/vorna-build.json"
                           : platform.system == core::update_system_windows ? "resources/vorna-build.json"
                                                                            : "vorna-build.json";
    std::error_code error;
    if (!std::filesystem::is_regular_file(app / identity, error)) return std::nullopt;
    return InstalledApp{.path = app, .platform = platform,
                        .debian = is_system_package_install(app, platform.channel == 1)};
}

bool is_system_package_install(const std::filesystem::path& install_folder, bool development) {
    if (install_folder != (development ? "/opt/vorna-dev" : "/opt/vorna")) return false;
    std::ifstream file(install_folder / "package-type");
    if (!file) return false;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return core::trim_white_space(text) == "deb";
}

bool is_generated_update_path(const std::filesystem::path& path, const std::filesystem::path& expected_parent,
                              std::string_view prefix, std::string_view suffix) {
    const std::string name = path.filename().string();
    if (!base::is_valid_utf8(name) || name.size() != prefix.size() + 16 + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix) || !is_hex_digits(std::string_view(name).substr(prefix.size(), 16)))
        return false;
    const auto parent = resolved(path.parent_path());
    const auto expected = resolved(expected_parent);
    if (!parent || !expected || *parent != *expected) return false;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    return !S_ISLNK(status.st_mode);
}

bool is_update_folder_set(const core::PendingInstall& record, const InstalledApp& installed,
                          const std::filesystem::path& data_folder) {
    if (!installed.path.has_parent_path() || installed.path.parent_path() == installed.path) return false;
    if (record.installer_package != installed.debian) return false;
    if (!core::same_path_components(record.install, installed.path)) return false;
    if (!record.installer_package) {
        if (!is_generated_update_path(record.stage, installed.path.parent_path(), ".vorna-update-", "")) return false;
        if (record.candidate != record.stage / core::package_root_name(installed.platform, record.version)) return false;
        if (!is_generated_update_path(record.cache, temp_folder(), "vorna-update-", "")) return false;
    }
    const std::filesystem::path packages = data_folder / "update-package";
    if (!is_generated_update_path(record.archive, packages, "", ".pkg")) return false;
    return is_generated_update_path(feed_copy_of(record.archive), packages, "", ".feed");
}

void discard_pending_files(const core::PendingInstall& record) {
    if (!record.stage.empty()) remove_tree(record.stage);
    if (!record.cache.empty()) remove_tree(record.cache);
    if (record.archive.parent_path().filename() == "update-package") {
        (void)::unlink(record.archive.c_str());
        (void)::unlink(feed_copy_of(record.archive).c_str());
    }
}

} // namespace vorna::platform

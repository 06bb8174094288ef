#include "platform/update/update_folders.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/hex_digits.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/digest/sha256.h"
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

bool is_hex_digits(std::string_view text, std::size_t count = 16) {
    return text.size() == count && base::all_hex_digits(text);
}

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

std::filesystem::path feed_copy_path(std::filesystem::path archive) { return archive.replace_extension("feed"); }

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
    return is_generated_update_path(feed_copy_path(record.archive), packages, "", ".feed");
}

void discard_pending_files(const core::PendingInstall& record) {
    if (!record.stage.empty()) remove_tree(record.stage);
    if (!record.cache.empty()) remove_tree(record.cache);
    if (record.archive.parent_path().filename() == "update-package") {
        (void)::unlink(record.archive.c_str());
        (void)::unlink(feed_copy_path(record.archive).c_str());
    }
}

void drop_stale_update_files(const std::filesystem::path& install, const std::filesystem::path& data_folder) {
    const std::filesystem::path parent = install.parent_path();
    std::vector<std::filesystem::path> stale;
    std::error_code error;
    for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (!is_generated_update_path(entry, parent, ".vorna-update-", "")) continue;
        std::error_code ignored;
        if (std::filesystem::exists(entry / "previous", ignored) || std::filesystem::exists(entry / "failed", ignored) ||
            std::filesystem::exists(entry / "new-app", ignored))
            continue;
        stale.push_back(entry);
    }
    const std::filesystem::path packages = data_folder / "update-package";
    error.clear();
    for (std::filesystem::directory_iterator it(packages, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (is_generated_update_path(entry, packages, "", ".pkg") || is_generated_update_path(entry, packages, "", ".feed"))
            stale.push_back(entry);
    }
    for (const std::filesystem::path& path : stale) remove_tree(path);

    // <record>.<token>.tmp: a worker writes one only while its install record
    // exists, and none does now.
    error.clear();
    for (std::filesystem::directory_iterator it(data_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        for (const std::string_view record : {core::update_result_file, kept_record_file, installed_list_file}) {
            const std::size_t token_at = record.size() + 1;
            if (name.size() != token_at + 48 + 4 || !name.starts_with(record) || name[record.size()] != '.' ||
                !name.ends_with(".tmp") || !is_hex_digits(std::string_view(name).substr(token_at, 48), 48))
                continue;
            std::error_code ignored;
            if (!std::filesystem::is_directory(it->symlink_status(ignored))) (void)::unlink(it->path().c_str());
        }
    }
}

std::string new_token() {
    std::array<std::uint8_t, 24> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Without a random source no name or token can be trusted.
        if (n <= 0) std::abort();
        got += static_cast<std::size_t>(n);
    }
    return core::hex_lower(bytes);
}

std::expected<std::filesystem::path, base::OsError> create_unique_dir(const std::filesystem::path& parent,
                                                                      std::string_view prefix) {
    return create_unique_dir(parent, prefix, [] { return new_token().substr(0, 16); });
}

std::expected<std::filesystem::path, base::OsError> create_unique_dir(const std::filesystem::path& parent,
                                                                      std::string_view prefix,
                                                                      const std::function<std::string()>& digits) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path folder = parent / (std::string(prefix) + digits());
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) return std::unexpected(base::OsError::last_os());
    }
    return std::unexpected(base::OsError::with_message(base::ErrorKind::AlreadyExists, "임시 폴더를 만들지 못함"));
}

std::expected<void, base::OsError> ensure_private_dir(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return std::unexpected(base::OsError::os(error.value()));
    base::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::unexpected(base::OsError::last_os());
    if (::fchmod(folder.get(), 0700) != 0) return std::unexpected(base::OsError::last_os());
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return std::unexpected(base::OsError::last_os());
    if (status.st_uid != ::geteuid() || (status.st_mode & 0777) != 0700)
        return std::unexpected(base::OsError::with_message(base::ErrorKind::PermissionDenied, "폴더 권한이 맞지 않음"));
    return {};
}

} // namespace vorna::platform

// The installed app this program runs from, and the update's own folders:
// the check that a record's paths are exactly the folders the download step
// makes, and their removal, which never follows a link and never touches
// the installation.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"

#include "core/update/update_values.h"

namespace vorna::platform {

struct InstalledApp {
    std::filesystem::path path; // the app folder
    core::UpdatePlatform platform;
    bool debian = false; // a Debian package install, updated by the privileged helper
    bool operator==(const InstalledApp&) const = default;
};

// The app folder two levels above the running executable (bin/<name>),
// when the executable is one of the app's two and vorna-build.json is
// there; a development build takes VORNA_DEV_UPDATE_INSTALL instead.
std::optional<InstalledApp> installed_app_record(const core::UpdatePlatform& platform);
// The same for a given executable path (already resolved).
std::optional<InstalledApp> installed_app_for_executable(const std::filesystem::path& executable,
                                                         const core::UpdatePlatform& platform);

// /opt/vorna (or /opt/vorna-dev) whose "package-type" file reads "deb".
bool is_system_package_install(const std::filesystem::path& install_folder, bool development);

// The final name is prefix, 16 hexadecimal digits and suffix; the parent is
// the expected one (both resolved); the path is missing or not a link.
bool is_generated_update_path(const std::filesystem::path& path, const std::filesystem::path& expected_parent,
                              std::string_view prefix, std::string_view suffix);

// The copy of the signed feed beside a downloaded package: its extension "feed".
std::filesystem::path feed_copy_path(std::filesystem::path archive);

bool is_update_folder_set(const core::PendingInstall& record, const InstalledApp& installed,
                          const std::filesystem::path& data_folder);

// Removes the stage and the cache, and the archive with its feed copy when
// it lies in an "update-package" folder; every error is ignored.
void discard_pending_files(const core::PendingInstall& record);

// Two of the records the install worker writes into the data folder (the
// result is the third), each through <name>.<token>.tmp and a rename.
inline constexpr std::string_view kept_record_file = "update-kept.json";
inline constexpr std::string_view installed_list_file = "installed-files.sha256";

// What the downloads of earlier runs left that no record names any more:
// the stages beside the installation that hold only an unpacked package (one
// holding an old or a failed app is the user's to recover), the packages
// and feed copies of the data folder, and the temporaries of its records that
// a worker killed on the way left. Called at start, before any download.
void drop_stale_update_files(const std::filesystem::path& install, const std::filesystem::path& data_folder);

// 48 lower-case hexadecimal digits from the system's random source.
std::string new_token();

// A new folder "<prefix><16 hex>" in the parent, made 0700; up to 8 names
// are tried, then "임시 폴더를 만들지 못함".
std::expected<std::filesystem::path, base::OsError> create_unique_dir(const std::filesystem::path& parent,
                                                                      std::string_view prefix);
// The same with the 16 digits of each attempt from `digits`.
std::expected<std::filesystem::path, base::OsError> create_unique_dir(const std::filesystem::path& parent,
                                                                      std::string_view prefix,
                                                                      const std::function<std::string()>& digits);

// The folder and its missing parents, then the folder itself made 0700 and
// checked to be ours, a folder and not a link.
std::expected<void, base::OsError> ensure_private_dir(const std::filesystem::path& path);

} // namespace vorna::platform

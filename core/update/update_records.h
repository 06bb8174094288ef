// The updater's records in its data folder: the install prepared for the
// next start (update-pending.json), the outcome the install worker leaves
// (update-result.json) and the user's preferences (update-settings.json);
// and the build identity a package must match. Every reader turns every
// failure into its neutral answer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"
#include "core/update/update_policy.h"
#include "core/update/update_values.h"

namespace vorna::core {

inline constexpr std::string_view pending_install_file = "update-pending.json";
inline constexpr std::string_view update_result_file = "update-result.json";
inline constexpr std::string_view update_prefs_file = "update-settings.json";
inline constexpr std::size_t update_result_byte_limit = 8192;
inline constexpr std::size_t update_record_byte_limit = 65536;

inline auto json_form(json::Of<PendingInstall>) {
    return json::record<PendingInstall>("struct PendingInstall", json::field("version", &PendingInstall::version),
                                        json::field("build", &PendingInstall::build),
                                        json::field("stage", &PendingInstall::stage),
                                        json::field("candidate", &PendingInstall::candidate),
                                        json::field("cache", &PendingInstall::cache),
                                        json::field("install", &PendingInstall::install),
                                        json::field("archive", &PendingInstall::archive, std::filesystem::path()));
}

inline auto json_form(json::Of<UpdatePrefs>) {
    return json::record<UpdatePrefs>("struct UpdatePrefs", json::field("version", &UpdatePrefs::version, 1u),
                                     json::field("autoCheck", &UpdatePrefs::auto_check, true),
                                     json::field("optionalInstall", &UpdatePrefs::optional_install,
                                                 OptionalInstallMode::prompt));
}

std::optional<PendingInstall> parse_pending_install(std::string_view bytes);
std::optional<PendingInstall> load_pending_install(const std::filesystem::path& data_folder);
std::expected<void, StoreError> save_pending_install(const PendingInstall& record,
                                                     const std::filesystem::path& data_folder);
void remove_pending_install(const std::filesystem::path& data_folder);

// Two paths name the same place component by component (repeated and
// trailing separators do not count; no link is resolved).
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether a pending record may be installed on this start: a release newer
// than the running one (by version, or the same version with a greater
// build), for this very app folder, whose package is still there.
bool pending_install_belongs_to(const PendingInstall& record, std::string_view running_version,
                                std::uint64_t running_build, const std::filesystem::path& install_folder);

std::optional<UpdateResult> parse_update_result(std::string_view bytes, std::string_view channel);
// Reads and deletes the data folder's update-result.json.
std::optional<UpdateResult> take_update_result(const std::filesystem::path& data_folder, std::string_view channel);

// The versions whose new app did not confirm its start, which are never
// offered again: {"versions":[...]}, each once, in the order they failed.
inline constexpr std::string_view refused_versions_file = "update-refused.json";
std::vector<std::string> parse_refused_versions(std::string_view bytes);
std::vector<std::string> load_refused_versions(const std::filesystem::path& data_folder);
// Adds the version to the record; the whole list afterwards.
std::vector<std::string> refuse_version(const std::filesystem::path& data_folder, std::string_view version);

UpdatePrefs parse_update_prefs(std::string_view bytes);
UpdatePrefs load_update_prefs(const std::filesystem::path& data_folder);
std::expected<void, StoreError> save_update_prefs(const UpdatePrefs& prefs, const std::filesystem::path& data_folder);

// What a package's build identity must be to be installed here.
struct BuildIdentity {
    std::string channel; // "production" or "dev"
    std::string version;
    std::uint64_t build = 0;
    std::string arch; // "x64", "arm64" or "universal"
    std::optional<std::string> commit;
    std::optional<std::string> app;
    std::optional<std::string> os;
    std::optional<std::string> feed;
    std::optional<std::string> policy;
    std::optional<std::vector<std::string>> keys; // key ids, sorted, each once
    bool operator==(const BuildIdentity&) const = default;
};

BuildIdentity expected_build_identity(std::string_view version, std::uint64_t build, const UpdatePlatform& platform,
                                      const UpdateSources& sources);
BuildIdentity test_build_identity(bool architecture_specific, bool arm64, bool development, std::string_view version,
                                  std::uint64_t build);

} // namespace vorna::core

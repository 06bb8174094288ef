// The plain records the self-update passes between its steps: the running
// platform, the releases a feed lists, the policy, the check's phase and the
// snapshot the update window draws from, the preferences, the last install's
// outcome and the install prepared for the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/record_values.h"

namespace vorna::core {

// Which build of the application is meant.
struct UpdatePlatform {
    std::uint8_t arch = 0;    // 0 x64, 1 arm64
    std::uint8_t channel = 0; // 0 production, 1 development
    std::uint8_t system = 2;  // 0 macOS, 1 Windows, 2 Linux
    bool operator==(const UpdatePlatform&) const = default;
};

inline constexpr std::uint8_t update_system_macos = 0;
inline constexpr std::uint8_t update_system_windows = 1;
inline constexpr std::uint8_t update_system_linux = 2;

struct UpdatePackage {
    std::string url; // absolute, after resolution against the feed's address
    std::string sha256;
    std::uint64_t bytes = 0;
    bool operator==(const UpdatePackage&) const = default;
};

struct Release {
    std::string version;
    double released_at = 0; // seconds since 1970-01-01T00:00:00Z
    std::map<std::string, std::string> notes; // language code to text
    std::uint64_t build = 0;                  // 0 when the feed gives none
    std::optional<UpdatePackage> package;     // only this platform's

    // The notes of that language, else English, else the smallest code's.
    std::optional<std::string> notes_for(std::string_view language) const;
    bool operator==(const Release&) const = default;
};

enum class UpdateType : std::uint8_t { off = 0, optional = 1, force = 2 };

struct UpdatePolicy {
    std::string latest_version;
    std::uint64_t latest_build = 0;
    std::uint64_t min_supported_build = 0;
    UpdateType update_type = UpdateType::optional;
    bool operator==(const UpdatePolicy&) const = default;
};

struct PolicyState {
    std::optional<std::string> url; // the policy address this state belongs to
    std::optional<UpdatePolicy> policy;
    std::uint64_t installed_build = 0;
    bool fresh = false;     // the last fetch of this run gave a valid policy
    bool attempted = false; // a fetch was attempted in this run
    std::uint8_t os = update_system_linux;
    bool operator==(const PolicyState&) const = default;
};

// The build an update must reach: the latest one when forced, else the oldest supported.
std::uint64_t update_floor(const UpdatePolicy& policy);

// A policy address and a policy are known and the running build is below the floor.
bool update_required(const PolicyState& state);

struct UpdatePhase {
    enum class Kind : std::uint8_t {
        Unavailable,
        Idle,
        Checking,
        UpToDate,
        Available,
        Unsupported,
        CheckFailed,
        Downloading,
        DownloadFailed,
        ReadyToInstall,
        Installing,
    };
    Kind kind = Kind::Idle;
    std::uint8_t percent = 0; // only while Downloading, 0 to 100

    bool operator==(const UpdatePhase&) const = default;
};

// The name of a phase as logs show it ("Downloading(37)").
std::string update_phase_name(const UpdatePhase& phase);
// The name a scripted run gives a phase ("downloading"), and whether the
// phase is one that a check, a download or an install is busy in.
std::string_view scripted_phase_name(UpdatePhase::Kind kind);
bool is_busy_phase(UpdatePhase::Kind kind);

enum class UpdateResultPhase : std::uint8_t { installed = 0, rolledBack = 1, restoreFailed = 2 };

struct UpdateResult {
    std::string version;
    UpdateResultPhase phase = UpdateResultPhase::installed;
    bool start_failed = false; // rolled back because the new version did not confirm its start
    bool operator==(const UpdateResult&) const = default;
};

// The files kept from earlier installs beside the installation.
struct KeptRecord {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    bool operator==(const KeptRecord&) const = default;
};

struct UpdatePrefs {
    std::uint32_t version = 1;
    bool auto_check = true;
    OptionalInstallMode optional_install = OptionalInstallMode::prompt;
    bool operator==(const UpdatePrefs&) const = default;
};

// "UpdatePrefs { version: 1, auto_check: true, optional_install: Prompt }".
std::string update_prefs_debug_text(const UpdatePrefs& prefs);

struct PendingInstall {
    std::string version;
    std::uint64_t build = 0;
    std::filesystem::path stage;
    std::filesystem::path candidate;
    std::filesystem::path cache;
    std::filesystem::path install;
    std::filesystem::path archive;
    bool installer_package = false; // never written
    bool operator==(const PendingInstall&) const = default;
};

// Who started the current or last check: 1 the automatic check, 0 the user,
// 2 the user while an update is required.
inline constexpr std::uint8_t check_trigger_user = 0;
inline constexpr std::uint8_t check_trigger_automatic = 1;
inline constexpr std::uint8_t check_trigger_user_required = 2;

// A scripted run's name of a trigger: "manual", "automatic" or "required", exactly.
std::optional<std::uint8_t> parse_update_trigger(std::string_view text);

struct UpdateState {
    UpdatePhase phase;
    std::optional<Release> candidate;
    std::vector<Release> releases; // newer than the running one, up to the candidate, newest first
    std::optional<std::string> notes;
    std::optional<UpdateResult> last_result;
    std::optional<KeptRecord> kept;
    bool installed_release_listed = false;
    bool install_start_failed = false;
    bool debian = false;
    std::uint8_t trigger = check_trigger_automatic;
    bool operator==(const UpdateState&) const = default;
};

// A copy of the updater's state; the window draws from it alone.
struct UpdateSnapshot {
    UpdatePhase phase;
    std::optional<Release> candidate;
    std::vector<Release> releases;
    std::optional<std::string> notes;
    bool installed_release_listed = false;
    bool install_start_failed = false;
    bool debian = false;
    std::uint8_t trigger = check_trigger_automatic;
    std::optional<UpdateResult> last_result;
    std::optional<KeptRecord> kept;
    PolicyState policy;
    UpdatePrefs prefs;
    UpdatePlatform platform;
    std::string version;
    std::uint64_t build = 0;
    bool installed_app_known = false;
    bool operator==(const UpdateSnapshot&) const = default;
};

} // namespace vorna::core

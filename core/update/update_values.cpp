#include "core/update/update_values.h"

#include <string>

namespace vorna::core {

std::optional<std::string> Release::notes_for(std::string_view language) const {
    if (const auto found = notes.find(std::string(language)); found != notes.end()) return found->second;
    if (const auto english = notes.find("en"); english != notes.end()) return english->second;
    if (!notes.empty()) return notes.begin()->second;
    return std::nullopt;
}

std::uint64_t update_floor(const UpdatePolicy& policy) {
    return policy.update_type == UpdateType::force ? policy.latest_build : policy.min_supported_build;
}

bool update_required(const PolicyState& state) {
    if (!state.url || !state.policy) return false;
    return state.installed_build < update_floor(*state.policy);
}

std::string update_phase_name(const UpdatePhase& phase) {
    switch (phase.kind) {
    case UpdatePhase::Kind::Unavailable: return "Unavailable";
    case UpdatePhase::Kind::Idle: return "Idle";
    case UpdatePhase::Kind::Checking: return "Checking";
    case UpdatePhase::Kind::UpToDate: return "UpToDate";
    case UpdatePhase::Kind::Available: return "Available";
    case UpdatePhase::Kind::Unsupported: return "Unsupported";
    case UpdatePhase::Kind::CheckFailed: return "CheckFailed";
    case UpdatePhase::Kind::Downloading: return "Downloading(" + std::to_string(phase.percent) + ")";
    case UpdatePhase::Kind::DownloadFailed: return "DownloadFailed";
    case UpdatePhase::Kind::ReadyToInstall: return "ReadyToInstall";
    case UpdatePhase::Kind::Installing: return "Installing";
    }
    return "Idle";
}

std::string_view scripted_phase_name(UpdatePhase::Kind kind) {
    using Kind = UpdatePhase::Kind;
    switch (kind) {
    case Kind::Unavailable: return "unconfigured";
    case Kind::Idle: return "idle";
    case Kind::Checking: return "checking";
    case Kind::UpToDate: return "current";
    case Kind::Available: return "available";
    // The only phase without an offer while an update is required.
    case Kind::Unsupported: return "required_unavailable";
    case Kind::CheckFailed: return "check_failed";
    case Kind::Downloading: return "downloading";
    case Kind::DownloadFailed: return "download_failed";
    case Kind::ReadyToInstall: return "ready";
    case Kind::Installing: return "installing";
    }
    return "unconfigured";
}

bool is_busy_phase(UpdatePhase::Kind kind) {
    using Kind = UpdatePhase::Kind;
    return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Installing;
}

std::optional<std::uint8_t> parse_update_trigger(std::string_view text) {
    if (text == "manual") return check_trigger_user;
    if (text == "automatic") return check_trigger_automatic;
    if (text == "required") return check_trigger_user_required;
    return std::nullopt;
}

std::string update_prefs_debug_text(const UpdatePrefs& prefs) {
    return "UpdatePrefs { version: " + std::to_string(prefs.version) +
           ", auto_check: " + (prefs.auto_check ? "true" : "false") + ", optional_install: " +
           (prefs.optional_install == OptionalInstallMode::quiet ? "Quiet" : "Prompt") + " }";
}

} // namespace vorna::core

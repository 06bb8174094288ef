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

} // namespace vorna::core

#include "core/update/update_check.h"

#include <algorithm>

#include "core/update/signed_feed.h"

namespace vorna::core {

namespace {

using Kind = UpdatePhase::Kind;

// Newest first: by version, equal versions by build.
bool newer(const Release& a, const Release& b) {
    const std::strong_ordering order = compare_versions(a.version, b.version);
    return order > 0 || (order == 0 && a.build > b.build);
}

std::optional<Release> begin_transfer(UpdateState& state, const PolicyState& policy, Kind next) {
    if (update_required(policy)) {
        if (!state.candidate || state.candidate->build < update_floor(*policy.policy)) {
            state.candidate.reset();
            state.phase = {.kind = Kind::CheckFailed};
            return std::nullopt;
        }
    } else if (!state.candidate) {
        state.phase = {.kind = Kind::CheckFailed};
        return std::nullopt;
    }
    state.phase = {.kind = next};
    if (next == Kind::Installing) state.install_start_failed = false;
    return state.candidate;
}

} // namespace

bool begin_check(UpdateState& state, std::uint8_t trigger) {
    switch (state.phase.kind) {
    case Kind::ReadyToInstall:
        // A user's request still counts: the prepared update is no longer the automatic check's find.
        if (trigger != check_trigger_automatic) state.trigger = trigger;
        return false;
    case Kind::Unavailable:
    case Kind::Checking:
    case Kind::Downloading:
    case Kind::Installing: return false;
    default: break;
    }
    state.phase = {.kind = Kind::Checking};
    state.trigger = trigger;
    state.candidate.reset();
    state.releases.clear();
    state.notes.reset();
    state.install_start_failed = false;
    return true;
}

std::optional<Release> begin_download(UpdateState& state, const PolicyState& policy) {
    if (state.phase.kind != Kind::Available && state.phase.kind != Kind::DownloadFailed) return std::nullopt;
    return begin_transfer(state, policy, Kind::Downloading);
}

std::optional<Release> begin_install(UpdateState& state, const PolicyState& policy) {
    if (state.phase.kind != Kind::ReadyToInstall) return std::nullopt;
    return begin_transfer(state, policy, Kind::Installing);
}

PolicyFacts policy_facts(const PolicyState& policy) {
    PolicyFacts facts{.required = update_required(policy), .known = policy.url && policy.policy};
    if (policy.policy) {
        facts.floor = update_floor(*policy.policy);
        facts.latest_build = policy.policy->latest_build;
    }
    return facts;
}

ReleaseChoice select_releases(std::span<const Release> releases, std::string_view running_version,
                              std::uint64_t running_build, const PolicyFacts& facts) {
    ReleaseChoice choice;
    std::vector<Release> newer_list;
    for (const Release& release : releases) {
        if (!release.package) continue;
        const std::strong_ordering order = compare_versions(release.version, running_version);
        if (order == 0 && release.build == running_build) choice.installed_release_listed = true;
        if (order < 0) continue;
        if (order == 0 && release.build <= running_build) continue;
        if (order > 0 && release.build != 0 && release.build <= running_build) continue;
        newer_list.push_back(release);
    }
    std::vector<Release> eligible;
    for (const Release& release : newer_list) {
        const bool ok = facts.required
                            ? release.build != 0 && release.build >= facts.floor && release.build <= facts.latest_build
                            : release.build == 0 || !facts.known || release.build <= facts.latest_build;
        if (ok) eligible.push_back(release);
    }
    std::stable_sort(eligible.begin(), eligible.end(), newer);
    if (eligible.empty()) return choice;
    choice.candidate = eligible.front();
    for (Release& release : newer_list)
        if (!newer(release, *choice.candidate)) choice.releases.push_back(std::move(release));
    std::stable_sort(choice.releases.begin(), choice.releases.end(), newer);
    return choice;
}

} // namespace vorna::core

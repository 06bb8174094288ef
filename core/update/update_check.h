// The pure half of the update check: the phase machine's three requests and
// the choice of the release this build may take, which never offers a
// release older than the running one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/update/update_values.h"

namespace vorna::core {

// A check may begin unless one runs or an update is on its way; true when it did.
bool begin_check(UpdateState& state, std::uint8_t trigger);
// The candidate to download (Available, DownloadFailed) or install
// (ReadyToInstall), moving the phase on; none where the phase refuses, and
// CheckFailed when the candidate is missing or below a required floor.
std::optional<Release> begin_download(UpdateState& state, const PolicyState& policy);
std::optional<Release> begin_install(UpdateState& state, const PolicyState& policy);

// What the policy says about the choice.
struct PolicyFacts {
    bool required = false;
    std::uint64_t floor = 0;
    bool known = false; // a policy address and a policy
    std::uint64_t latest_build = 0;
};

PolicyFacts policy_facts(const PolicyState& policy);

struct ReleaseChoice {
    std::optional<Release> candidate;
    std::vector<Release> releases; // newest first, the candidate first
    bool installed_release_listed = false;
};

ReleaseChoice select_releases(std::span<const Release> releases, std::string_view running_version,
                              std::uint64_t running_build, const PolicyFacts& facts);

} // namespace vorna::core

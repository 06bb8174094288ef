// The identity of the running build (its version, build number and
// platform), the production update places compiled in, and the overrides a
// development build takes from its environment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/update/update_policy.h"
#include "core/update/update_values.h"

namespace vorna::platform {

struct RunningBuild {
    std::string version;
    std::uint64_t build = 0;
    core::UpdatePlatform platform;
};

// The build number of a text; 0 for a text that is not a whole number.
std::uint64_t build_number_from_text(std::string_view text);

// The version and build compiled in; the channel is development_build()'s answer.
RunningBuild current_build();

core::BuiltInUpdatePlaces built_in_update_places();
std::string_view download_page_address();

// VORNA_DEV_UPDATE_POLICY_URL, VORNA_DEV_UPDATE_FEED_URL (kept when not blank)
// and VORNA_DEV_UPDATE_KEYS (split at ",", trimmed, empty pieces dropped).
core::DevUpdateOverrides dev_update_overrides();

} // namespace vorna::platform

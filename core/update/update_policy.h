// Where the feed and the policy live and which keys may sign the feed, the
// unsigned update policy with its checks and its cache, and the kept-files
// record the install leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json_value.h"
#include "core/update/update_fetcher.h"
#include "core/update/update_values.h"

namespace vorna::core {

inline constexpr std::uint64_t policy_byte_limit = 16384;
inline constexpr std::uint64_t feed_byte_limit = 524288;
inline constexpr std::uint64_t kept_record_byte_limit = 8192;
inline constexpr double policy_time_limit_seconds = 4;
inline constexpr double feed_time_limit_seconds = 12;

struct UpdateSources {
    std::vector<std::string> keys; // standard Base64 texts of 32-byte Ed25519 public keys
    std::optional<std::string> policy_url;
    std::optional<std::string> feed_url;

    // A feed to fetch and a key to check it with.
    bool configured() const { return feed_url.has_value() && !keys.empty(); }
    bool operator==(const UpdateSources&) const = default;
};

// What a development build takes from its environment in place of the built-in places.
struct DevUpdateOverrides {
    std::vector<std::string> keys;
    std::optional<std::string> policy_url;
    std::optional<std::string> feed_url;
    bool operator==(const DevUpdateOverrides&) const = default;
};

// The production build's settings: the built-in key text (keys separated by
// ","), the update service's and the download host's names. Empty settings
// give a build without a policy or a feed.
struct BuiltInUpdatePlaces {
    std::string keys;
    std::string service_host;
    std::string download_host;
};

UpdateSources update_sources_for_build(const UpdatePlatform& platform, const DevUpdateOverrides& overrides,
                                       const BuiltInUpdatePlaces& built_in);

bool is_loopback_http_url(std::string_view url);

std::optional<UpdatePolicy> parse_update_policy(const json::JsonValue& document, std::uint8_t os);
bool is_policy_version(std::string_view text, std::uint8_t os);

// update-policy.json: the address the policy came from and the document as received.
struct CachedPolicy {
    std::string url;
    json::JsonValue policy;
    bool operator==(const CachedPolicy&) const = default;
};

// The cached policy, when the cache belongs to policy_url and holds a valid document.
std::optional<UpdatePolicy> read_cached_policy(std::string_view text, const std::optional<std::string>& policy_url,
                                               std::uint8_t os);
// The cache's pretty form: "url" then "policy", two-space indentation.
std::string cached_policy_text(const CachedPolicy& cached);

// Fetches the policy the state's address names; the previous policy stays
// when the fetch or the document fails.
std::pair<std::optional<CachedPolicy>, PolicyState> fetch_policy(PolicyState state, const UpdateFetcher& fetcher);

std::optional<KeptRecord> parse_kept_record(std::string_view bytes);

} // namespace vorna::core

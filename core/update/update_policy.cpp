#include "core/update/update_policy.h"

#include <algorithm>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/naming/white_space.h"
#include "core/update/record_values.h"
#include "core/update/signed_feed.h"

namespace vorna::core {

namespace {

std::string_view system_name(std::uint8_t os) {
    switch (os) {
    case update_system_macos: return "macos";
    case update_system_windows: return "windows";
    default: return "linux";
    }
}

std::optional<std::string> loopback_only(const std::optional<std::string>& url) {
    if (url && is_loopback_http_url(*url)) return url;
    return std::nullopt;
}

} // namespace

UpdateSources update_sources_for_build(const UpdatePlatform& platform, const DevUpdateOverrides& overrides,
                                       const BuiltInUpdatePlaces& built_in) {
    UpdateSources sources;
    if (platform.channel == 1) {
        for (const std::string& key : overrides.keys)
            if (decode_public_key(key)) sources.keys.push_back(key);
        sources.policy_url = loopback_only(overrides.policy_url);
        sources.feed_url = loopback_only(overrides.feed_url);
        return sources;
    }
    std::string_view keys = built_in.keys;
    for (std::size_t start = 0; !keys.empty() && start <= keys.size();) {
        const std::size_t comma = std::min(keys.find(',', start), keys.size());
        std::string key = trim_white_space(keys.substr(start, comma - start));
        if (decode_public_key(key)) sources.keys.push_back(std::move(key));
        start = comma + 1;
    }
    if (!built_in.service_host.empty() && platform.system != update_system_linux)
        sources.policy_url = "https://" + built_in.service_host + "/api/v1/apps/vorna/" +
                             std::string(system_name(platform.system));
    if (!built_in.download_host.empty())
        sources.feed_url = "https://" + built_in.download_host + "/vorna/update-feed.json";
    return sources;
}

bool is_loopback_http_url(std::string_view url) {
    if (!url.starts_with("http://") || url.find('#') != std::string_view::npos) return false;
    const std::string_view rest = url.substr(7);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    const auto host_then_port = [&](std::string_view host) {
        if (!authority.starts_with(host)) return false;
        const std::string_view after = authority.substr(host.size());
        return after.empty() || after.starts_with(':');
    };
    return host_then_port("127.0.0.1") || host_then_port("localhost") || host_then_port("[::1]");
}

bool is_policy_version(std::string_view text, std::uint8_t os) {
    if (text.size() > 30) return false;
    std::size_t parts = 0;
    for (std::size_t start = 0;; ++parts) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (dot == text.size()) {
            ++parts;
            break;
        }
        start = dot + 1;
    }
    return os == update_system_windows ? parts == 3 : parts >= 2 && parts <= 4;
}

std::optional<UpdatePolicy> parse_update_policy(const json::JsonValue& document, std::uint8_t os) {
    if (!document.is_object() || json_whole_number(document.find("schemaVersion")) != 1u) return std::nullopt;
    const std::string* app = json_string_member(document, "appId");
    const std::string* platform = json_string_member(document, "platform");
    const std::string* version = json_string_member(document, "latestVersion");
    const std::string* type = json_string_member(document, "updateType");
    const auto latest = json_whole_number(document.find("latestBuild"));
    const auto minimum = json_whole_number(document.find("minSupportedBuild"));
    if (app == nullptr || *app != "vorna" || platform == nullptr || *platform != system_name(os) ||
        version == nullptr || !is_policy_version(*version, os) || !latest || *latest < 1 || *latest > 2147483647u ||
        !minimum || *minimum > *latest || type == nullptr)
        return std::nullopt;
    UpdatePolicy policy{.latest_version = *version, .latest_build = *latest, .min_supported_build = *minimum};
    if (*type == "optional") policy.update_type = UpdateType::optional;
    else if (*type == "force") policy.update_type = UpdateType::force;
    else if (*type == "off") policy.update_type = UpdateType::off;
    else return std::nullopt;
    return policy;
}

std::optional<UpdatePolicy> read_cached_policy(std::string_view text, const std::optional<std::string>& policy_url,
                                               std::uint8_t os) {
    if (!policy_url) return std::nullopt;
    auto value = json::parse_json_value_unlocated(text);
    if (!value) return std::nullopt;
    const json::JsonValue* url = nullptr;
    const json::JsonValue* policy = nullptr;
    if (value->is_object()) {
        url = value->find("url");
        policy = value->find("policy");
    } else if (value->is_array() && value->as_array().size() == 2) {
        url = &value->as_array()[0];
        policy = &value->as_array()[1];
    }
    if (url == nullptr || policy == nullptr || !url->is_string() || url->as_string() != *policy_url) return std::nullopt;
    return parse_update_policy(*policy, os);
}

std::string cached_policy_text(const CachedPolicy& cached) {
    json::JsonObject members;
    members.push_back({.key = "url", .value = json::JsonValue(cached.url)});
    members.push_back({.key = "policy", .value = cached.policy});
    return json::to_json_pretty(json::JsonValue(std::move(members))).value_or("");
}

std::pair<std::optional<CachedPolicy>, PolicyState> fetch_policy(PolicyState state, const UpdateFetcher& fetcher) {
    if (!state.url) return {std::nullopt, std::move(state)};
    auto body = fetcher.fetch_bytes(*state.url, "application/json", policy_byte_limit,
                                    FetchTimeLimit(policy_time_limit_seconds));
    state.attempted = true;
    std::optional<json::JsonValue> document;
    if (body && body->size() <= policy_byte_limit)
        if (auto parsed = json::parse_json_value_unlocated(*body)) document = std::move(*parsed);
    std::optional<UpdatePolicy> policy = document ? parse_update_policy(*document, state.os) : std::nullopt;
    if (!policy) {
        state.fresh = false;
        return {std::nullopt, std::move(state)};
    }
    state.policy = std::move(policy);
    state.fresh = true;
    CachedPolicy cached{.url = *state.url, .policy = std::move(*document)};
    return {std::move(cached), std::move(state)};
}

std::optional<KeptRecord> parse_kept_record(std::string_view bytes) {
    if (bytes.size() > kept_record_byte_limit) return std::nullopt;
    auto value = json::parse_json_value_unlocated(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    const auto files = json_whole_number(value->find("files"));
    const auto size = json_whole_number(value->find("bytes"));
    if (!files || !size) return std::nullopt;
    return KeptRecord{.files = *files, .bytes = *size};
}

} // namespace vorna::core

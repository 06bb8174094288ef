// Update policies, their cache and the kept-files record: a policy that
// reads keeps its rules, and its cache reads back as the same policy.
#include "core/json/json_reader.h"
#include "core/update/update_policy.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    (void)parse_kept_record(text);
    (void)is_loopback_http_url(text);
    const std::optional<std::string> url = "http://127.0.0.1/policy";
    for (std::uint8_t os = 0; os < 3; ++os) {
        (void)read_cached_policy(text, url, os);
        auto document = json::parse_json_value(text);
        if (!document) continue;
        const auto policy = parse_update_policy(*document, os);
        if (!policy) continue;
        vorna::fuzz::require(policy->min_supported_build <= policy->latest_build, "the floor is not above the latest");
        vorna::fuzz::require(is_policy_version(policy->latest_version, os), "the version keeps its form");
        const std::string cached = cached_policy_text({.url = *url, .policy = *document});
        vorna::fuzz::require(read_cached_policy(cached, url, os) == policy, "the cache reads back");
    }
    return 0;
}

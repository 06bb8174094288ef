// Update feeds: the input is tried as a whole envelope against a fixed key
// list, and as a payload that a test key signs, so the feed's own checks are
// reached. Whatever reads as releases keeps the feed's rules.
#include "core/digest/sha256.h"
#include "core/update/feed_signing.h"
#include "core/update/signed_feed.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FeedSigningKey key = signing_key_from_seed({1, 2, 3});
    static const std::vector<std::string> keys = {key.public_text()};
    const std::string_view text = vorna::fuzz::as_text(data, size);
    (void)verify_signed_document(text, keys);
    const std::optional<std::string> feed_url = "http://127.0.0.1:8080/vorna/update-feed.json";
    for (const bool debian : {false, true}) {
        const auto releases = parse_update_feed(signed_document(text, key), keys, update_system_linux, 0, debian, feed_url);
        if (!releases) continue;
        vorna::fuzz::require(releases->size() <= max_feed_releases, "at most 60 releases");
        for (const Release& release : *releases) {
            vorna::fuzz::require(is_version_triplet(release.version).has_value(), "versions are triplets");
            vorna::fuzz::require(release.notes.contains("en"), "notes hold English");
            if (release.package) {
                vorna::fuzz::require(is_sha256_hex(release.package->sha256), "digests are lower-case hex");
                vorna::fuzz::require(url_origin(release.package->url).has_value(), "package addresses are absolute");
            }
        }
        (void)release_notes_text(*releases, "ko");
    }
    (void)parse_release_time(text);
    (void)compare_versions(text, "1.2.3");
    (void)resolve_package_url("http://127.0.0.1:8080/vorna/update-feed.json", text);
    return 0;
}

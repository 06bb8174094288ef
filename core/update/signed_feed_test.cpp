#include "core/update/signed_feed.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/update/feed_signing.h"

namespace vorna::core {
namespace {

std::array<std::uint8_t, 32> seed(std::uint8_t fill) {
    std::array<std::uint8_t, 32> bytes{};
    bytes.fill(fill);
    return bytes;
}

const FeedSigningKey key = signing_key_from_seed(seed(7));
const FeedSigningKey other = signing_key_from_seed(seed(9));

std::string envelope(std::string_view payload, std::string_view signature, std::string_view id) {
    json::JsonObject members;
    members.push_back({.key = "payload", .value = json::JsonValue(payload)});
    members.push_back({.key = "signature", .value = json::JsonValue(signature)});
    members.push_back({.key = "keyId", .value = json::JsonValue(id)});
    return *json::to_json_compact(json::JsonValue(std::move(members)));
}

std::string b64(std::span<const std::uint8_t> bytes) { return encode_base64(bytes); }

const std::string simple_payload = R"({"v":1,"app":"vorna","releases":[]})";

TEST(SignedDocument, EveryTamperedEnvelopeIsRefused) {
    const std::vector<std::string> keys = {other.public_text(), key.public_text()};
    const std::string good = signed_document(simple_payload, key);
    ASSERT_TRUE(verify_signed_document(good, keys)) << "the key whose id matches is used, wherever it stands";

    const auto signature = sign_payload(simple_payload, key);
    const std::string id = key_id(key.public_key);
    auto flipped = signature;
    flipped[10] ^= 1;
    // S + L: the same point, a non-canonical scalar.
    auto s_plus_l = signature;
    constexpr std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                        0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                        0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    for (unsigned i = 0, carry = 0; i < 32; ++i) {
        const unsigned sum = s_plus_l[32 + i] + order[i] + carry;
        s_plus_l[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    auto small_r = signature;
    std::fill(small_r.begin(), small_r.begin() + 32, 0);
    small_r[0] = 1; // the identity point
    std::string payload_flipped = simple_payload;
    payload_flipped[5] = '2';
    const std::string reserialised = R"({"v": 1, "app": "vorna", "releases": []})";
    std::string bad_padding = b64(signature);
    bad_padding.pop_back();
    std::string trailing_bits = b64(std::span(signature).first(63));
    trailing_bits[trailing_bits.size() - 3] = 'B'; // 63 bytes leave 2 bits over; set one
    const FeedSigningKey unlisted = signing_key_from_seed(seed(11));

    struct Case {
        const char* what;
        std::string document;
        bool malformed;
    };
    const Case cases[] = {
        {"payload byte flipped", envelope(payload_flipped, b64(signature), id), false},
        {"signature byte flipped", envelope(simple_payload, b64(flipped), id), false},
        {"S + L", envelope(simple_payload, b64(s_plus_l), id), false},
        {"small-order R", envelope(simple_payload, b64(small_r), id), false},
        {"an unlisted key", signed_document(simple_payload, unlisted), false},
        {"a listed id over another key's signature",
         envelope(simple_payload, b64(sign_payload(simple_payload, unlisted)), id), false},
        {"payload re-serialised", envelope(reserialised, b64(signature), id), false},
        {"bad Base64 padding", envelope(simple_payload, bad_padding, id), false},
        {"Base64 trailing bits", envelope(simple_payload, trailing_bits, id), false},
        {"text after the envelope", good + " x", true},
        {"a feed cut short", good.substr(0, good.size() - 2), true},
        {"no key id", R"({"payload":"{}","signature":"AA=="})", true},
    };
    for (const Case& c : cases) {
        const auto result = verify_signed_document(c.document, keys);
        ASSERT_FALSE(result) << c.what;
        if (c.malformed)
            EXPECT_EQ(result.error(), SignedDocumentError{SignedDocumentError::Malformed{"봉투"}}) << c.what;
        else
            EXPECT_EQ(result.error(), SignedDocumentError{SignedDocumentError::Signature{}}) << c.what;
    }
    // A small-order public key is refused even with its id listed.
    std::array<std::uint8_t, 32> small_key{};
    small_key[0] = 1;
    const std::vector<std::string> small_keys = {b64(small_key)};
    EXPECT_FALSE(verify_signed_document(envelope(simple_payload, b64(small_r), key_id(small_key)), small_keys));
    EXPECT_EQ(verify_signed_document(signed_document("not json", key), keys).error(),
              SignedDocumentError{SignedDocumentError::Malformed{"내용"}});
    EXPECT_TRUE(verify_signed_document(envelope(simple_payload, "  " + b64(signature) + "\n", id), keys))
        << "white space around the signature is ignored";
}

TEST(SignedDocument, StrictBase64) {
    EXPECT_EQ(decode_base64_strict("YWJj"), "abc");
    EXPECT_EQ(decode_base64_strict("YWI="), "ab");
    EXPECT_EQ(decode_base64_strict("YWI"), std::nullopt);
    EXPECT_EQ(decode_base64_strict("YWJ="), std::nullopt) << "non-zero trailing bits";
    EXPECT_EQ(decode_base64_strict("YWJj!"), std::nullopt) << "a stray character after valid text";
    EXPECT_EQ(decode_base64_strict("YW Jj"), std::nullopt);
    EXPECT_EQ(key_id(key.public_key), sha256_hex(key.public_key).substr(0, 16));
}

std::string release(std::string_view version, std::string extra = "", std::string notes = R"({"en":"E"})") {
    return R"({"version":")" + std::string(version) + R"(","releasedAt":"2026-01-02T03:04:05Z","notes":)" + notes +
           extra + "}";
}

std::string feed_of(const std::vector<std::string>& releases, std::string_view head = R"("v":1,"app":"vorna")") {
    std::string text = "{" + std::string(head) + R"(,"releases":[)";
    for (std::size_t i = 0; i < releases.size(); ++i) text += (i ? "," : "") + releases[i];
    return text + "]}";
}

const std::optional<std::string> feed_url = "https://host/vorna/update-feed.json";

std::expected<std::vector<Release>, std::string> read(const std::string& payload, bool debian = false,
                                                      std::uint8_t os = update_system_linux) {
    const std::vector<std::string> keys = {key.public_text()};
    return verify_feed(signed_document(payload, key), keys, feed_url, os, 0, debian);
}

std::string package(std::string_view url, std::string_view key_name = "linux-x64",
                    std::string_view digest = std::string(64, 'a'), std::string_view bytes = "10") {
    return R"(,"packages":{")" + std::string(key_name) + R"(":{"url":")" + std::string(url) + R"(","bytes":)" +
           std::string(bytes) + R"(,"sha256":")" + std::string(digest) + R"("}})";
}

TEST(UpdateFeed, ChecksAndLimits) {
    std::vector<std::string> sixty, sixty_one;
    for (int i = 0; i < 61; ++i) (i < 60 ? sixty : sixty_one).push_back(release("1.0." + std::to_string(i)));
    sixty_one.insert(sixty_one.begin(), sixty.begin(), sixty.end());
    const std::string long_notes = R"({"en":")" + std::string(23999, 'a') + "가" + R"("})";
    const std::string too_long = R"({"en":")" + std::string(24001, 'a') + R"("})";
    struct Case {
        const char* what;
        std::string payload;
        std::optional<std::string> error; // none: it reads
    };
    const Case cases[] = {
        {"no releases", feed_of({}), std::nullopt},
        {"v 1.0", feed_of({}, R"("v":1.0,"app":"vorna")"), "피드 형식 오류: 머리"},
        {"v as text", feed_of({}, R"("v":"1","app":"vorna")"), "피드 형식 오류: 머리"},
        {"another app", feed_of({}, R"("v":1,"app":"other")"), "피드 형식 오류: 머리"},
        {"not an object", "[]", "피드 형식 오류: 머리"},
        {"no releases member", R"({"v":1,"app":"vorna"})", "피드 형식 오류: releases"},
        {"60 releases", feed_of(sixty), std::nullopt},
        {"61 releases", feed_of(sixty_one), "피드 형식 오류: 릴리스 수"},
        {"notes of 24000 characters", feed_of({release("1.0.0", "", long_notes)}), std::nullopt},
        {"notes of 24001 characters", feed_of({release("1.0.0", "", too_long)}), "피드 형식 오류: 노트"},
        {"notes not text", feed_of({release("1.0.0", "", R"({"en":1})")}), "피드 형식 오류: 노트"},
        {"ko only", feed_of({release("1.0.0", "", R"({"ko":"K"})")}), "피드 형식 오류: 릴리스"},
        {"no notes", R"({"v":1,"app":"vorna","releases":[{"version":"1.0.0","releasedAt":"2026-01-02T03:04:05Z"}]})",
         "피드 형식 오류: 릴리스"},
        {"repeated version", feed_of({release("1.0.0"), release("1.0.0")}), "피드 형식 오류: 릴리스"},
        {"leading zero", feed_of({release("1.03.0")}), "피드 형식 오류: 릴리스"},
        {"build 0", feed_of({release("1.0.0", R"(,"build":0)")}), "피드 형식 오류: 빌드"},
        {"build 2^31", feed_of({release("1.0.0", R"(,"build":2147483648)")}), "피드 형식 오류: 빌드"},
        {"upper-case digest", feed_of({release("1.0.0", package("p.tar.gz", "linux-x64", std::string(64, 'A')))}),
         "피드 형식 오류: 묶음"},
        {"package too big", feed_of({release("1.0.0", package("p.tar.gz", "linux-x64", std::string(64, 'a'), "1073741825"))}),
         "피드 형식 오류: 묶음"},
        {"package on another host", feed_of({release("1.0.0", package("https://other/p"))}), "피드 형식 오류: 묶음"},
    };
    for (const Case& c : cases) {
        const auto result = read(c.payload);
        if (c.error) {
            EXPECT_EQ(result, std::unexpected(*c.error)) << c.what;
        } else {
            EXPECT_TRUE(result) << c.what << ": " << (result ? "" : result.error());
        }
    }
    EXPECT_EQ(read(feed_of({}), true, update_system_windows), std::unexpected(std::string("피드 형식 오류: 묶음 종류")));
    EXPECT_EQ(verify_feed("{}", {}, std::nullopt, 2, 0, false), std::unexpected(std::string("피드 없음")));
    EXPECT_EQ(read(feed_of({})).value(), std::vector<Release>{});
}

TEST(UpdateFeed, ReleasesCarryTimeNotesBuildAndOnlyThisPlatformsPackage) {
    const std::string payload = feed_of({
        release("1.2.0", R"(,"build":43)" + package("/pkg/a.tar.gz"), R"({"en":"E","ko":"K"})"),
        release("1.1.0", package("b.tar.gz", "windows-x64")),
        release("1.0.0", package("deb.tar.gz", "linux-x64-deb")),
    });
    const auto releases = read(payload);
    ASSERT_TRUE(releases) << releases.error();
    ASSERT_EQ(releases->size(), 3u);
    const Release& first = (*releases)[0];
    EXPECT_EQ(first.version, "1.2.0");
    EXPECT_EQ(first.build, 43u);
    EXPECT_DOUBLE_EQ(first.released_at, 1767323045);
    EXPECT_EQ(first.notes.at("ko"), "K");
    ASSERT_TRUE(first.package);
    EXPECT_EQ(first.package->url, "https://host/pkg/a.tar.gz");
    EXPECT_EQ(first.package->bytes, 10u);
    EXPECT_EQ((*releases)[1].build, 0u);
    EXPECT_FALSE((*releases)[1].package) << "another platform's package is ignored";
    EXPECT_FALSE((*releases)[2].package);
    const auto on_debian = read(payload, true);
    ASSERT_TRUE(on_debian);
    EXPECT_FALSE((*on_debian)[0].package) << "a Debian install takes only linux-x64-deb";
    ASSERT_TRUE((*on_debian)[2].package);
    EXPECT_EQ((*on_debian)[2].package->url, "https://host/vorna/deb.tar.gz");
}

TEST(UpdateFeed, PackageAddressesResolveOnlyOnTheFeedsOrigin) {
    const std::string base = "https://host/vorna/update-feed.json";
    struct Case {
        const char* text;
        std::optional<std::string> resolved;
    };
    const Case cases[] = {
        {"p.tar.gz", "https://host/vorna/p.tar.gz"},
        {"/p.tar.gz", "https://host/p.tar.gz"},
        {"HTTPS://HOST/vorna/p", "HTTPS://HOST/vorna/p"},
        {"https://other/p", std::nullopt},
        {"//host/p", std::nullopt},
        {"https://u@host/p", std::nullopt},
        {"a/../p", std::nullopt},
        {"a b", std::nullopt},
        {"a#b", std::nullopt},
        {"a\\b", std::nullopt},
        {"a\xc2\x85" "b", std::nullopt},
        {"https://host:8080/p", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_package_url(base, c.text), c.resolved) << c.text;
    EXPECT_EQ(url_origin("http://127.0.0.1:80/x?y"), "http://127.0.0.1:80");
    EXPECT_EQ(url_origin("no-scheme"), std::nullopt);
    EXPECT_EQ(resolve_url(std::nullopt, "anything"), "anything");
}

TEST(UpdateFeed, VersionsAndTimes) {
    for (const char* good : {"0.0.0", "123456.1.0", "1.10.0"}) EXPECT_EQ(is_version_triplet(good), good);
    for (const char* bad : {"1.2", "1.2.3.4", "1.02.3", "1.2.3-beta", "1234567.0.0", "1..2", ""})
        EXPECT_EQ(is_version_triplet(bad), std::nullopt) << bad;
    EXPECT_EQ(compare_versions("1.10.0", "1.9.9"), std::strong_ordering::greater);
    EXPECT_EQ(compare_versions("1.2", "1.2.0"), std::strong_ordering::equal);
    EXPECT_EQ(compare_versions("+2.0", "1.x"), std::strong_ordering::greater);

    const auto at = parse_release_time("2026-01-02T03:04:05Z");
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(*parse_release_time("2026-01-02T03:04:05.250Z") - *at, 0.25);
    EXPECT_DOUBLE_EQ(*parse_release_time("2026-01-02T03:04:05.5Z") - *at, 0.5);
    EXPECT_EQ(parse_release_time("2026-02-31T00:00:00Z"), parse_release_time("2026-03-03T00:00:00Z"));
    EXPECT_EQ(parse_release_time("1970-01-01T00:00:00Z"), 0.0);
    for (const char* bad : {"2026-01-02T03:04:05+00:00", "2026-01-02 03:04:05Z", "2026-01-02T03:04:05.1234Z",
                            "2026-13-02T03:04:05Z", "2026-01-02T24:00:00Z", "2026-01-02T03:04:60Z", "26-01-02T03:04:05Z"})
        EXPECT_EQ(parse_release_time(bad), std::nullopt) << bad;
}

TEST(UpdateFeed, PackageKeysAndNotes) {
    EXPECT_EQ(platform_package_key(0, 1, false), "macos-universal");
    EXPECT_EQ(platform_package_key(1, 1, false), "windows-arm64");
    EXPECT_EQ(platform_package_key(2, 0, true), "linux-x64-deb");
    EXPECT_EQ(platform_package_key(0, 0, true), std::nullopt);

    const std::vector<Release> one = {{.version = "1.3.0", .notes = {{"en", "  just this \n"}}}};
    EXPECT_EQ(release_notes_text(one, "ko"), "just this");
    const std::vector<Release> three = {{.version = "1.3.0", .notes = {{"en", "Vorna 1.3.0\r\nnew"}}},
                                        {.version = "1.2.5", .notes = {{"en", " "}}},
                                        {.version = "1.2.1", .notes = {{"ko", "고침"}, {"en", "fix"}}}};
    EXPECT_EQ(release_notes_text(three, "ko"), "Vorna 1.3.0\r\nnew\n\nVorna 1.2.1\n고침");
    EXPECT_EQ(release_notes_text({}, "en"), std::nullopt);
    std::vector<Release> six;
    for (int i = 0; i < 6; ++i) six.push_back({.version = "1.0." + std::to_string(i), .notes = {{"en", "n"}}});
    EXPECT_EQ(release_notes_text(six, "en")->find("1.0.5"), std::string::npos) << "only the first five";
}

} // namespace
} // namespace vorna::core

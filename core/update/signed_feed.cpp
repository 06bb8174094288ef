#include "core/update/signed_feed.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>

#include "base/utf8.h"
#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/naming/unicode.h"
#include "core/naming/white_space.h"
#include "core/update/record_values.h"

namespace vorna::core {

namespace {

void ensure_sodium() {
    // Thread-safe and idempotent; it fails only without a random source,
    // which verification does not use, so it is not fatal.
    static const int ready = sodium_init();
    (void)ready;
}

SignedDocumentError malformed(std::string_view word) {
    return SignedDocumentError{SignedDocumentError::Malformed{std::string(word)}};
}

SignedDocumentError bad_signature() { return SignedDocumentError{SignedDocumentError::Signature{}}; }

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> number_field(std::string_view text, std::size_t length) {
    if (text.size() != length || !all_digits(text)) return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// Where a URL's authority ends: the first "/", "?" or "#" after "://".
std::string_view authority_of(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const std::string_view rest = url.substr(scheme_end + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

bool refused_url_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '#' || byte == '\\' || byte < 33 || byte == 127) return true;
        // U+0080 to U+009F, the C1 controls.
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) return true;
    }
    return false;
}

} // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
    ensure_sodium();
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Given an end pointer, a bad character only stops the decoding: all of the text must have been used.
    if (end != text.data() + text.size()) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    ensure_sodium();
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

std::string key_id(std::span<const std::uint8_t> public_key) {
    std::string digest = sha256_hex(public_key);
    digest.resize(16);
    return digest;
}

std::optional<std::string> decode_public_key(std::string_view key_text) {
    auto key = decode_base64_strict(trim_white_space(key_text));
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
    return key;
}

std::expected<json::JsonValue, SignedDocumentError> verify_signed_document(std::string_view document,
                                                                           std::span<const std::string> keys) {
    ensure_sodium();
    auto envelope = json::parse_json_value_unlocated(document);
    if (!envelope || !envelope->is_object()) return std::unexpected(malformed("봉투"));
    const std::string* payload = json_string_member(*envelope, "payload");
    const std::string* signature_text = json_string_member(*envelope, "signature");
    const std::string* wanted_id = json_string_member(*envelope, "keyId");
    if (payload == nullptr || signature_text == nullptr || wanted_id == nullptr) return std::unexpected(malformed("봉투"));

    std::optional<std::string> key;
    for (const std::string& text : keys) {
        auto candidate = decode_public_key(text);
        if (!candidate) continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(candidate->data());
        if (key_id(std::span(bytes, candidate->size())) == *wanted_id) {
            key = std::move(candidate);
            break;
        }
    }
    if (!key) return std::unexpected(bad_signature());
    const auto signature = decode_base64_strict(trim_white_space(*signature_text));
    if (!signature || signature->size() != crypto_sign_BYTES) return std::unexpected(bad_signature());
    // The strict form: a non-canonical S, a small-order R and a small-order key are all refused.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(payload->data()), payload->size(),
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0)
        return std::unexpected(bad_signature());
    auto content = json::parse_json_value_unlocated(*payload);
    if (!content) return std::unexpected(malformed("내용"));
    return std::move(*content);
}

std::expected<std::vector<Release>, SignedDocumentError>
parse_update_feed(std::string_view document, std::span<const std::string> keys, std::uint8_t os, std::uint8_t arch,
                  bool debian, const std::optional<std::string>& feed_url) {
    auto payload = verify_signed_document(document, keys);
    if (!payload) return std::unexpected(std::move(payload.error()));
    const std::optional<std::string> package_key = platform_package_key(os, arch, debian);
    if (!package_key) return std::unexpected(malformed("묶음 종류"));
    const json::JsonValue& feed = *payload;
    if (!feed.is_object() || json_whole_number(feed.find("v")) != 1u) return std::unexpected(malformed("머리"));
    if (const std::string* app = json_string_member(feed, "app"); app == nullptr || *app != "vorna")
        return std::unexpected(malformed("머리"));
    const json::JsonValue* list = feed.find("releases");
    if (list == nullptr || !list->is_array()) return std::unexpected(malformed("releases"));
    if (list->as_array().size() > max_feed_releases) return std::unexpected(malformed("릴리스 수"));

    std::vector<Release> releases;
    std::set<std::string, std::less<>> versions;
    for (const json::JsonValue& entry : list->as_array()) {
        const std::string* version_text = entry.is_object() ? json_string_member(entry, "version") : nullptr;
        const std::string* time_text = entry.is_object() ? json_string_member(entry, "releasedAt") : nullptr;
        const std::optional<std::string> version = version_text ? is_version_triplet(*version_text) : std::nullopt;
        const std::optional<double> time = time_text ? parse_release_time(*time_text) : std::nullopt;
        const json::JsonValue* notes = entry.is_object() ? entry.find("notes") : nullptr;
        if (notes == nullptr || !notes->is_object() || !version || !time) return std::unexpected(malformed("릴리스"));
        Release release{.version = *version, .released_at = *time};
        for (const json::JsonMember& member : notes->as_object()) {
            if (!member.value.is_string() || base::char_count(member.value.as_string()) > max_release_notes_chars)
                return std::unexpected(malformed("노트"));
            release.notes[member.key] = member.value.as_string();
        }
        if (!release.notes.contains("en") || !versions.insert(*version).second)
            return std::unexpected(malformed("릴리스"));
        if (const json::JsonValue* build = entry.find("build")) {
            const std::optional<std::uint64_t> number = json_whole_number(build);
            if (!number || *number < 1 || *number > 2147483647u) return std::unexpected(malformed("빌드"));
            release.build = *number;
        }
        const json::JsonValue* packages = entry.find("packages");
        if (const json::JsonValue* package = packages && packages->is_object() ? packages->find(*package_key) : nullptr) {
            const std::string* url = package->is_object() ? json_string_member(*package, "url") : nullptr;
            const std::optional<std::string> resolved = url ? resolve_url(feed_url, *url) : std::nullopt;
            const std::optional<std::uint64_t> bytes = package->is_object() ? json_whole_number(package->find("bytes"))
                                                                            : std::nullopt;
            const std::string* digest = package->is_object() ? json_string_member(*package, "sha256") : nullptr;
            if (!resolved || !bytes || *bytes < 1 || *bytes > max_package_bytes || digest == nullptr ||
                !is_sha256_hex(*digest))
                return std::unexpected(malformed("묶음"));
            release.package = UpdatePackage{.url = *resolved, .sha256 = *digest, .bytes = *bytes};
        }
        releases.push_back(std::move(release));
    }
    return releases;
}

std::expected<std::vector<Release>, std::string> verify_feed(std::string_view document,
                                                             std::span<const std::string> keys,
                                                             const std::optional<std::string>& feed_url,
                                                             std::uint8_t os, std::uint8_t arch, bool debian) {
    if (!feed_url) return std::unexpected(std::string("피드 없음"));
    auto releases = parse_update_feed(document, keys, os, arch, debian, feed_url);
    if (releases) return std::move(*releases);
    if (const auto* word = std::get_if<SignedDocumentError::Malformed>(&releases.error().error))
        return std::unexpected("피드 형식 오류: " + word->word);
    return std::unexpected(std::string("피드 서명이 맞지 않음"));
}

std::optional<std::string> is_version_triplet(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 3) return std::nullopt;
    for (const std::string_view part : parts)
        if (!all_digits(part) || part.size() > 6 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    return std::string(text);
}

std::optional<double> parse_release_time(std::string_view text) {
    if (!text.ends_with('Z')) return std::nullopt;
    text.remove_suffix(1);
    const std::size_t t = text.find('T');
    if (t == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> date = split(text.substr(0, t), '-');
    std::string_view clock = text.substr(t + 1);
    std::optional<std::string_view> fraction;
    if (const std::size_t dot = clock.find('.'); dot != std::string_view::npos) {
        fraction = clock.substr(dot + 1);
        clock = clock.substr(0, dot);
    }
    const std::vector<std::string_view> times = split(clock, ':');
    if (date.size() != 3 || times.size() != 3) return std::nullopt;
    const auto year = number_field(date[0], 4), month = number_field(date[1], 2), day = number_field(date[2], 2);
    const auto hour = number_field(times[0], 2), minute = number_field(times[1], 2), second = number_field(times[2], 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    double part = 0;
    if (fraction) {
        if (fraction->empty() || fraction->size() > 3 || !all_digits(*fraction)) return std::nullopt;
        int digits = 0;
        std::from_chars(fraction->data(), fraction->data() + fraction->size(), digits);
        part = digits / (fraction->size() == 1 ? 10.0 : fraction->size() == 2 ? 100.0 : 1000.0);
    }
    // A day past the month's end runs on into the next month (February 31 is March 3).
    const std::int64_t days = days_from_civil(*year, static_cast<unsigned>(*month), 1) + (*day - 1);
    return static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second) + part;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    const auto parts_a = split(a, '.'), parts_b = split(b, '.');
    const auto number = [](const std::vector<std::string_view>& parts, std::size_t i) -> std::uint64_t {
        if (i >= parts.size()) return 0;
        std::string_view part = parts[i];
        if (part.starts_with('+')) part.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc{} || end != part.data() + part.size()) return 0;
        return value;
    };
    for (std::size_t i = 0; i < std::max(parts_a.size(), parts_b.size()); ++i)
        if (const auto order = number(parts_a, i) <=> number(parts_b, i); order != 0) return order;
    return std::strong_ordering::equal;
}

std::optional<std::string> platform_package_key(std::uint8_t os, std::uint8_t arch, bool debian) {
    const std::string arch_name = arch == 1 ? "arm64" : "x64";
    switch (os) {
    case update_system_macos:
        if (debian) return std::nullopt;
        return "macos-universal";
    case update_system_windows:
        if (debian) return std::nullopt;
        return "windows-" + arch_name;
    case update_system_linux: return "linux-" + arch_name + (debian ? "-deb" : "");
    default: return std::nullopt;
    }
}

std::optional<std::string> url_origin(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::size_t end = url.find_first_of("/?#", scheme_end + 3);
    return std::string(url.substr(0, end));
}

std::optional<std::string> resolve_package_url(std::string_view feed_url, std::string_view text) {
    if (refused_url_character(text)) return std::nullopt;
    std::string candidate;
    if (text.find("://") != std::string_view::npos) {
        candidate = text;
    } else if (text.starts_with("//")) {
        return std::nullopt;
    } else if (text.starts_with('/')) {
        const std::size_t scheme_end = feed_url.find("://");
        if (scheme_end == std::string_view::npos) return std::nullopt;
        const std::string_view after = feed_url.substr(scheme_end + 3);
        candidate = std::string(feed_url.substr(0, scheme_end)) + "://" + std::string(after.substr(0, after.find('/'))) +
                    "/" + std::string(text.substr(1));
    } else {
        const std::string_view before_fragment = feed_url.substr(0, feed_url.find('#'));
        const std::size_t slash = before_fragment.rfind('/');
        if (slash == std::string_view::npos) return std::nullopt;
        candidate = std::string(before_fragment.substr(0, slash + 1)) + std::string(text);
    }
    if (candidate.find("://") == std::string::npos) return std::nullopt;
    if (authority_of(candidate).find('@') != std::string_view::npos) return std::nullopt;
    const auto origin = url_origin(candidate), feed_origin = url_origin(feed_url);
    if (!origin || !feed_origin || ascii_lower(*origin) != ascii_lower(*feed_origin)) return std::nullopt;
    for (const std::string_view segment : split(candidate, '/'))
        if (segment == "..") return std::nullopt;
    return candidate;
}

std::optional<std::string> resolve_url(const std::optional<std::string>& base, std::string_view reference) {
    if (!base) return std::string(reference);
    return resolve_package_url(*base, reference);
}

std::optional<std::string> release_notes_text(std::span<const Release> releases, std::string_view language) {
    std::string joined;
    bool any = false;
    for (std::size_t i = 0; i < std::min<std::size_t>(releases.size(), 5); ++i) {
        const Release& release = releases[i];
        std::string text = trim_white_space(release.notes_for(language).value_or(""));
        if (text.empty()) continue;
        if (releases.size() >= 2) {
            std::string_view first = std::string_view(text).substr(0, text.find('\n'));
            if (first.ends_with('\r')) first.remove_suffix(1);
            const std::string heading = "Vorna " + release.version;
            if (trim_white_space(first) != heading) text = heading + "\n" + text;
        }
        if (any) joined += "\n\n";
        joined += text;
        any = true;
    }
    if (!any) return std::nullopt;
    return joined;
}

} // namespace vorna::core

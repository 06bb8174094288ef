// The signed update feed: the envelope only the maker's key can sign, the
// releases it lists with every check and limit, and the small readers of
// versions, times, package addresses and release notes around it. Pure: it
// is given bytes and keys and returns records or the word for what was wrong.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json_value.h"
#include "core/update/update_values.h"

namespace vorna::core {

inline constexpr std::size_t max_feed_releases = 60;
inline constexpr std::size_t max_release_notes_chars = 24000;
inline constexpr std::uint64_t max_package_bytes = std::uint64_t{1} << 30;

struct SignedDocumentError {
    struct Signature {
        bool operator==(const Signature&) const = default;
    };
    struct Malformed {
        std::string word;
        bool operator==(const Malformed&) const = default;
    };
    std::variant<Signature, Malformed> error;
    bool operator==(const SignedDocumentError&) const = default;
};

// Standard Base64 with canonical padding, the whole text consumed; none for
// anything else (wrong padding, non-zero trailing bits, a stray character).
std::optional<std::string> decode_base64_strict(std::string_view text);
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The first 16 lower-case hexadecimal digits of the SHA-256 of a public key.
std::string key_id(std::span<const std::uint8_t> public_key);

// The 32-byte key a key text stands for (trimmed first); none when it does
// not decode to exactly 32 bytes.
std::optional<std::string> decode_public_key(std::string_view key_text);

std::expected<json::JsonValue, SignedDocumentError> verify_signed_document(std::string_view document,
                                                                           std::span<const std::string> keys);

std::expected<std::vector<Release>, SignedDocumentError>
parse_update_feed(std::string_view document, std::span<const std::string> keys, std::uint8_t os, std::uint8_t arch,
                  bool debian, const std::optional<std::string>& feed_url);

// The user-facing form: "피드 없음", "피드 서명이 맞지 않음" or "피드 형식 오류: {word}".
std::expected<std::vector<Release>, std::string> verify_feed(std::string_view document,
                                                             std::span<const std::string> keys,
                                                             const std::optional<std::string>& feed_url,
                                                             std::uint8_t os, std::uint8_t arch, bool debian);

std::optional<std::string> is_version_triplet(std::string_view text);
std::optional<double> parse_release_time(std::string_view text);
std::strong_ordering compare_versions(std::string_view a, std::string_view b);
std::optional<std::string> platform_package_key(std::uint8_t os, std::uint8_t arch, bool debian);
std::optional<std::string> resolve_package_url(std::string_view feed_url, std::string_view text);
std::optional<std::string> resolve_url(const std::optional<std::string>& base, std::string_view reference);
std::optional<std::string> url_origin(std::string_view url);

// The combined notes of an update that skips several releases.
std::optional<std::string> release_notes_text(std::span<const Release> releases, std::string_view language);

} // namespace vorna::core

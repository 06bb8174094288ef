// Signing a document the way the maker signs the update feed: the envelope
// with the payload text, its Ed25519 signature and the key's id. Scripted
// update runs and the tests sign their own feeds with keys of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorna::core {

struct FeedSigningKey {
    std::array<std::uint8_t, 64> secret{};
    std::array<std::uint8_t, 32> public_key{};

    // The standard Base64 form a key list holds.
    std::string public_text() const;
};

FeedSigningKey signing_key_from_seed(const std::array<std::uint8_t, 32>& seed);

// The detached signature of the payload's bytes.
std::array<std::uint8_t, 64> sign_payload(std::string_view payload, const FeedSigningKey& key);

// {"payload": ..., "signature": ..., "keyId": ...} as compact JSON.
std::string signed_document(std::string_view payload, const FeedSigningKey& key);

} // namespace vorna::core

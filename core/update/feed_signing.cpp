#include "core/update/feed_signing.h"

#include <sodium.h>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/update/signed_feed.h"

namespace vorna::core {

std::string FeedSigningKey::public_text() const { return encode_base64(public_key); }

FeedSigningKey signing_key_from_seed(const std::array<std::uint8_t, 32>& seed) {
    static const int ready = sodium_init();
    (void)ready;
    FeedSigningKey key;
    crypto_sign_seed_keypair(key.public_key.data(), key.secret.data(), seed.data());
    return key;
}

std::array<std::uint8_t, 64> sign_payload(std::string_view payload, const FeedSigningKey& key) {
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size(), key.secret.data());
    return signature;
}

std::string signed_document(std::string_view payload, const FeedSigningKey& key) {
    json::JsonObject members;
    members.push_back({.key = "payload", .value = json::JsonValue(payload)});
    members.push_back({.key = "signature", .value = json::JsonValue(encode_base64(sign_payload(payload, key)))});
    members.push_back({.key = "keyId", .value = json::JsonValue(key_id(key.public_key))});
    return json::to_json_compact(json::JsonValue(std::move(members))).value_or("");
}

} // namespace vorna::core

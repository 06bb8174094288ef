#include "core/digest/sha256.h"

#include <cstdlib>
#include <utility>

#include "core/digest/crypto_library.h"

namespace vorna::core {

namespace {

EVP_MD_CTX* started_context() {
    // Without the library, a context or the digest the process cannot check anything it downloads.
    const CryptoLibrary& crypto = required_crypto_library();
    EVP_MD_CTX* context = crypto.EVP_MD_CTX_new();
    if (!context || crypto.EVP_DigestInit_ex(context, crypto.EVP_sha256(), nullptr) != 1) std::abort();
    return context;
}

} // namespace

Sha256::Sha256() : context_(started_context()) {}

Sha256::~Sha256() { required_crypto_library().EVP_MD_CTX_free(context_); }

Sha256::Sha256(Sha256&& other) noexcept : context_(std::exchange(other.context_, started_context())) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
    std::swap(context_, other.context_);
    return *this;
}

void Sha256::update(std::span<const std::byte> bytes) {
    if (!bytes.empty()) required_crypto_library().EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

void Sha256::update(std::span<const std::uint8_t> bytes) { update(std::as_bytes(bytes)); }

void Sha256::update(std::string_view bytes) { update(std::as_bytes(std::span(bytes.data(), bytes.size()))); }

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned length = 0;
    const CryptoLibrary& crypto = required_crypto_library();
    crypto.EVP_DigestFinal_ex(context_, digest.data(), &length);
    crypto.EVP_DigestInit_ex(context_, crypto.EVP_sha256(), nullptr);
    return digest;
}

std::string Sha256::finish_hex() { return hex_lower(finish()); }

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finish_hex();
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finish_hex();
}

bool is_sha256_hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace vorna::core

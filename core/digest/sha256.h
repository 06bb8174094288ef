// SHA-256 of bytes fed in pieces (files, downloads, keys), and the
// lower-case hexadecimal form the update records and manifests use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace vorna::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(Sha256&& other) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::byte> bytes);
    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);

    // The digest of everything fed so far; the object starts over afterwards.
    Sha256Digest finish();
    std::string finish_hex();

  private:
    evp_md_ctx_st* context_ = nullptr;
};

// Two lower-case hexadecimal digits a byte.
std::string hex_lower(std::span<const std::uint8_t> bytes);

std::string sha256_hex(std::string_view bytes);
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// 64 digits 0-9 and a-f: the only digest form the records accept.
bool is_sha256_hex(std::string_view text);

} // namespace vorna::core

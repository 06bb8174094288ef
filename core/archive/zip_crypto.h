// The two ZIP ciphers as readers over a member's stored bytes: the old
// ZipCrypto stream cipher and WinZip AES (PBKDF2-HMAC-SHA1 keys, AES in
// little-endian counter mode, an HMAC-SHA1 code over the encrypted data).
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/archive/archive_limits.h"

namespace vorna::core {

class ZipCryptoReader final : public ByteReader {
public:
    // Reads the 12-byte header; its last byte must equal check_byte, else the
    // password is refused (the result is false).
    static FsResult<std::unique_ptr<ZipCryptoReader>> open(ByteReader& source, std::string_view password,
                                                           std::uint8_t check_byte, bool& refused);
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    ZipCryptoReader(ByteReader& source, std::string_view password);
    std::uint8_t decrypt(std::uint8_t byte);
    void update(std::uint8_t plain);

    ByteReader& source_;
    std::array<std::uint32_t, 3> keys_{0x12345678, 0x23456789, 0x34567890};
};

class ZipAesReader final : public ByteReader {
public:
    // source holds salt, verifier, data and the 10-byte code: stored_size
    // bytes in all. A verifier that does not match refuses the password.
    static FsResult<std::unique_ptr<ZipAesReader>> open(ByteReader& source, std::uint64_t stored_size,
                                                        std::string_view password, std::uint8_t strength,
                                                        bool& refused);
    ~ZipAesReader() override;
    ZipAesReader(const ZipAesReader&) = delete;
    ZipAesReader& operator=(const ZipAesReader&) = delete;
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

private:
    explicit ZipAesReader(ByteReader& source) : source_(source) {}
    FsResult<void> check_code();

    ByteReader& source_;
    std::uint64_t data_left_ = 0;
    EVP_CIPHER_CTX* cipher_ = nullptr;
    EVP_MAC_CTX* mac_ = nullptr;
    std::array<std::uint8_t, 16> counter_{};
    std::array<std::uint8_t, 16> stream_{};
    std::size_t stream_used_ = 16;
    bool checked_ = false;
};

} // namespace vorna::core

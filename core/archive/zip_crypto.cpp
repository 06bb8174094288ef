#include "core/archive/zip_crypto.h"
#include "core/text/text_ids.h"

#include "core/archive/decoder_input.h"
#include "core/archive/zip_archive.h"
#include "core/digest/crypto_library.h"

#include <openssl/core_names.h>
#include <zlib.h>

#include <vector>

namespace vorna::core {

namespace {


std::uint32_t crc_step(std::uint32_t crc, std::uint8_t byte) {
    return static_cast<std::uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

FsError cipher_failure() { return text_error(ErrorKind::Other, text::cipher_library_failed); }

} // namespace

ZipCryptoReader::ZipCryptoReader(ByteReader& source, std::string_view password) : source_(source) {
    for (char c : password) update(static_cast<std::uint8_t>(c));
}

void ZipCryptoReader::update(std::uint8_t plain) {
    keys_[0] = crc_step(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
    keys_[2] = crc_step(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t ZipCryptoReader::decrypt(std::uint8_t byte) {
    const std::uint16_t temp = static_cast<std::uint16_t>(keys_[2] | 2);
    const auto plain = static_cast<std::uint8_t>(byte ^ static_cast<std::uint8_t>((std::uint32_t{temp} * (std::uint32_t{temp} ^ 1u)) >> 8));
    update(plain);
    return plain;
}

FsResult<std::unique_ptr<ZipCryptoReader>> ZipCryptoReader::open(ByteReader& source, std::string_view password,
                                                                 std::uint8_t check_byte, bool& refused) {
    std::unique_ptr<ZipCryptoReader> reader(new ZipCryptoReader(source, password));
    std::array<std::uint8_t, 12> header{};
    if (auto read = read_full(source, header); !read) return std::unexpected(read.error());
    std::uint8_t last = 0;
    for (auto byte : header) last = reader->decrypt(byte);
    refused = last != check_byte;
    return reader;
}

FsResult<std::size_t> ZipCryptoReader::read(std::span<std::uint8_t> into) {
    auto n = source_.read(into);
    if (!n) return n;
    for (std::size_t i = 0; i < *n; ++i) into[i] = decrypt(into[i]);
    return n;
}

ZipAesReader::~ZipAesReader() {
    // A reader exists only once the library was opened.
    const CryptoLibrary& crypto = *crypto_library();
    crypto.EVP_CIPHER_CTX_free(cipher_);
    crypto.EVP_MAC_CTX_free(mac_);
}

FsResult<std::unique_ptr<ZipAesReader>> ZipAesReader::open(ByteReader& source, std::uint64_t stored_size,
                                                           std::string_view password, std::uint8_t strength,
                                                           bool& refused) {
    if (strength < 1 || strength > 3) return text_fail(ErrorKind::InvalidData, text::zip_aes_info_invalid);
    const std::size_t key_length = 8 + 8 * std::size_t{strength}; // 16, 24, 32
    const std::size_t salt_length = key_length / 2;
    if (stored_size < salt_length + 2 + 10) return message_fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    std::vector<std::uint8_t> salt(salt_length);
    std::array<std::uint8_t, 2> verifier{};
    if (auto read = read_full(source, salt); !read) return std::unexpected(read.error());
    if (auto read = read_full(source, verifier); !read) return std::unexpected(read.error());

    const auto& library = crypto_library();
    if (!library) return fs_fail(cipher_failure());
    const CryptoLibrary& crypto = *library;
    std::vector<std::uint8_t> keys(2 * key_length + 2);
    if (crypto.PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                      static_cast<int>(salt.size()), 1000, static_cast<int>(keys.size()),
                                      keys.data()) != 1)
        return fs_fail(cipher_failure());
    refused = keys[2 * key_length] != verifier[0] || keys[2 * key_length + 1] != verifier[1];

    std::unique_ptr<ZipAesReader> reader(new ZipAesReader(source));
    reader->data_left_ = stored_size - salt_length - 2 - 10;
    const EVP_CIPHER* cipher = strength == 1   ? crypto.EVP_aes_128_ecb()
                                : strength == 2 ? crypto.EVP_aes_192_ecb()
                                                : crypto.EVP_aes_256_ecb();
    reader->cipher_ = crypto.EVP_CIPHER_CTX_new();
    if (!reader->cipher_ || crypto.EVP_EncryptInit_ex(reader->cipher_, cipher, nullptr, keys.data(), nullptr) != 1)
        return fs_fail(cipher_failure());
    crypto.EVP_CIPHER_CTX_set_padding(reader->cipher_, 0);

    EVP_MAC* hmac = crypto.EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmac) return fs_fail(cipher_failure());
    reader->mac_ = crypto.EVP_MAC_CTX_new(hmac);
    crypto.EVP_MAC_free(hmac);
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {crypto.OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 crypto.OSSL_PARAM_construct_end()};
    if (!reader->mac_ || crypto.EVP_MAC_init(reader->mac_, keys.data() + key_length, key_length, params) != 1)
        return fs_fail(cipher_failure());
    crypto.OPENSSL_cleanse(keys.data(), keys.size());
    return reader;
}

// The code stored after the data must match the first 10 bytes of the HMAC.
FsResult<void> ZipAesReader::check_code() {
    checked_ = true;
    std::array<std::uint8_t, 10> stored{};
    if (auto read = read_full(source_, stored); !read) return read;
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> computed{};
    std::size_t length = 0;
    const CryptoLibrary& crypto = *crypto_library();
    if (crypto.EVP_MAC_final(mac_, computed.data(), &length, computed.size()) != 1 || length < stored.size())
        return fs_fail(cipher_failure());
    if (crypto.CRYPTO_memcmp(stored.data(), computed.data(), stored.size()) != 0)
        return text_fail(ErrorKind::InvalidData, text::zip_auth_code_mismatch);
    return {};
}

FsResult<std::size_t> ZipAesReader::read(std::span<std::uint8_t> into) {
    if (data_left_ == 0) {
        if (!checked_) {
            if (auto checked = check_code(); !checked) return std::unexpected(checked.error());
        }
        return 0;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), data_left_));
    auto n = source_.read(into.first(wanted));
    if (!n) return n;
    if (*n == 0) return message_fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    data_left_ -= *n;
    const CryptoLibrary& crypto = *crypto_library();
    if (crypto.EVP_MAC_update(mac_, into.data(), *n) != 1) return fs_fail(cipher_failure());
    for (std::size_t i = 0; i < *n; ++i) {
        if (stream_used_ == stream_.size()) {
            // The counter is a little-endian number that starts at 1.
            for (auto& byte : counter_)
                if (++byte != 0) break;
            int produced = 0;
            if (crypto.EVP_EncryptUpdate(cipher_, stream_.data(), &produced, counter_.data(), 16) != 1 || produced != 16)
                return fs_fail(cipher_failure());
            stream_used_ = 0;
        }
        into[i] ^= stream_[stream_used_++];
    }
    return n;
}

} // namespace vorna::core

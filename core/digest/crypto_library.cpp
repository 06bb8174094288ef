#include "core/digest/crypto_library.h"

#include <cstdio>
#include <cstdlib>

#include "base/shared_library.h"

namespace vorna::core {

namespace {

// The soname of the OpenSSL 3 series, whose functions the declarations are.
constexpr const char* library_name = "libcrypto.so.3";

template <typename Function>
bool find(base::SharedLibrary library, const char* name, Function& into, std::string& missing) {
    if (!base::find_function(library, name, into)) missing = name;
    return into != nullptr;
}

std::expected<CryptoLibrary, std::string> open_library() {
    const auto opened = base::open_library(library_name);
    if (!opened) return std::unexpected(opened.error());
    const base::SharedLibrary library = *opened;
    decltype(&::OPENSSL_init_crypto) init = nullptr;
    CryptoLibrary l{};
    std::string missing;
#define VORNA_CRYPTO_FIND(name) find(library, #name, l.name, missing)
    const bool found = find(library, "OPENSSL_init_crypto", init, missing) && VORNA_CRYPTO_FIND(EVP_MD_CTX_new) &&
                       VORNA_CRYPTO_FIND(EVP_MD_CTX_free) && VORNA_CRYPTO_FIND(EVP_sha256) &&
                       VORNA_CRYPTO_FIND(EVP_DigestInit_ex) && VORNA_CRYPTO_FIND(EVP_DigestUpdate) &&
                       VORNA_CRYPTO_FIND(EVP_DigestFinal_ex) && VORNA_CRYPTO_FIND(EVP_CIPHER_CTX_new) &&
                       VORNA_CRYPTO_FIND(EVP_CIPHER_CTX_free) && VORNA_CRYPTO_FIND(EVP_CIPHER_CTX_set_padding) &&
                       VORNA_CRYPTO_FIND(EVP_aes_128_ecb) && VORNA_CRYPTO_FIND(EVP_aes_192_ecb) &&
                       VORNA_CRYPTO_FIND(EVP_aes_256_ecb) && VORNA_CRYPTO_FIND(EVP_aes_256_cbc) &&
                       VORNA_CRYPTO_FIND(EVP_EncryptInit_ex) && VORNA_CRYPTO_FIND(EVP_EncryptUpdate) &&
                       VORNA_CRYPTO_FIND(EVP_DecryptInit_ex) && VORNA_CRYPTO_FIND(EVP_DecryptUpdate) &&
                       VORNA_CRYPTO_FIND(EVP_MAC_fetch) && VORNA_CRYPTO_FIND(EVP_MAC_free) &&
                       VORNA_CRYPTO_FIND(EVP_MAC_CTX_new) && VORNA_CRYPTO_FIND(EVP_MAC_CTX_free) &&
                       VORNA_CRYPTO_FIND(EVP_MAC_init) && VORNA_CRYPTO_FIND(EVP_MAC_update) &&
                       VORNA_CRYPTO_FIND(EVP_MAC_final) && VORNA_CRYPTO_FIND(PKCS5_PBKDF2_HMAC_SHA1) &&
                       VORNA_CRYPTO_FIND(OPENSSL_cleanse) && VORNA_CRYPTO_FIND(CRYPTO_memcmp) &&
                       VORNA_CRYPTO_FIND(OSSL_PARAM_construct_utf8_string) && VORNA_CRYPTO_FIND(OSSL_PARAM_construct_end);
#undef VORNA_CRYPTO_FIND
    if (!found) return std::unexpected(std::string(library_name) + " has no " + missing);
    if (init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) return std::unexpected(std::string(library_name) + " would not start");
    return l;
}

} // namespace

const std::expected<CryptoLibrary, std::string>& crypto_library() {
    static const std::expected<CryptoLibrary, std::string> library = open_library();
    return library;
}

const CryptoLibrary& required_crypto_library() {
    const auto& library = crypto_library();
    if (!library) {
        std::fprintf(stderr, "%s\n", library.error().c_str());
        std::abort();
    }
    return *library;
}

} // namespace vorna::core

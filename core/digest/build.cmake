# SHA-256 comes from OpenSSL's EVP, which uses the CPU's SHA instructions;
# the library is opened at its first use (crypto_library.h), so only its
# headers are needed here. CRC-32 takes its short tails from zlib's tables.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
target_include_directories(${VORNA_LAYER_TARGET} PUBLIC ${OPENSSL_INCLUDE_DIR})
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ZLIB::ZLIB)

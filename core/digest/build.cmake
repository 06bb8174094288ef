# SHA-256 comes from OpenSSL's EVP, which uses the CPU's SHA instructions.
# CRC-32 takes its short tails from zlib's tables.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC OpenSSL::Crypto ZLIB::ZLIB)

# SHA-256 comes from OpenSSL's EVP, which uses the CPU's SHA instructions.
find_package(OpenSSL REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC OpenSSL::Crypto)

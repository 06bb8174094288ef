# Thumbnails: the cache's PNG files are written through libpng (decoding is
# core/picture's); zlib for the checksums.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PNG::PNG ZLIB::ZLIB)

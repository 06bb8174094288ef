# Thumbnails: PNG files of the cache through libpng; pictures decoded by stb
# (PNG, JPEG, GIF, BMP) and libwebp; zlib for the checksums.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(VORNA_THUMB_LIBS REQUIRED IMPORTED_TARGET libpng stb libwebp)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::VORNA_THUMB_LIBS ZLIB::ZLIB)

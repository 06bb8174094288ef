# Pictures from outside are decoded by well-fuzzed libraries (libpng,
# libjpeg-turbo, giflib, libwebp); BMP, TGA, QOI and ICO by our own readers.
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(VORNA_WEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PNG::PNG JPEG::JPEG GIF::GIF PkgConfig::VORNA_WEBP)

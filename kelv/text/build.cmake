find_package(PkgConfig REQUIRED)
pkg_check_modules(KELV_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo librsvg-2.0 libpng)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::KELV_PANGOCAIRO)

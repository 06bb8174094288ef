find_package(PkgConfig REQUIRED)
pkg_check_modules(KELV_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::KELV_ICU)

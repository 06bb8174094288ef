find_package(PkgConfig REQUIRED)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::XKBCOMMON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAL_CLIENT REQUIRED IMPORTED_TARGET sdbus-c++)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::PORTAL_CLIENT)

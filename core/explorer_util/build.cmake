# Icon pictures are decoded and scaled with the stb image routines.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::VORNA_STB)

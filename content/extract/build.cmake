# Extraction reads PDF text through poppler-cpp and inflates package and
# HWP streams with zlib.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::POPPLER_CPP ZLIB::ZLIB)

# The sound output writes to ALSA's "default" device through libasound.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_ALSA REQUIRED IMPORTED_TARGET alsa)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::VORNA_ALSA)

# The sound output writes to ALSA's "default" device through libasound; the
# built-in decoder reads containers and codecs through libavformat and
# libavcodec in the process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VORNA_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::VORNA_ALSA PkgConfig::VORNA_AV)

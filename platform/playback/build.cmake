# The sound output writes to ALSA's "default" device through libasound; the
# built-in decoder reads containers and codecs through libavformat and
# libavcodec in the process. Those are opened when a sound is first decoded
# (av_library.cpp), not linked: the program's start maps none of them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VORNA_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::VORNA_ALSA ${CMAKE_DL_LIBS})
target_include_directories(${VORNA_LAYER_TARGET} PRIVATE
                           $<TARGET_PROPERTY:PkgConfig::VORNA_AV,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(${VORNA_LAYER_TARGET} PRIVATE
                       $<TARGET_PROPERTY:PkgConfig::VORNA_AV,INTERFACE_COMPILE_OPTIONS>)

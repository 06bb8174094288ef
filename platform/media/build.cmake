# The FFmpeg build's download addresses are settings of the release: the
# public build release for every platform but macOS, and the mirror of the
# macOS builds. Each ends with "/"; an empty one downloads nothing.
set(VORNA_FFMPEG_RELEASE_BASE "" CACHE STRING "Download base address of the pinned FFmpeg build")
set(VORNA_FFMPEG_MAC_MIRROR_BASE "" CACHE STRING "Download base address of the pinned macOS FFmpeg builds")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/platform/media/ffmpeg_download_bases.inc
     CONTENT "// Generated when the build was configured.\nconstexpr std::string_view ffmpeg_release_base = \"${VORNA_FFMPEG_RELEASE_BASE}\";\nconstexpr std::string_view ffmpeg_mac_mirror_base = \"${VORNA_FFMPEG_MAC_MIRROR_BASE}\";\n")

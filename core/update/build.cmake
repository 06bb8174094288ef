# The pinned FFmpeg build's digests and sizes come from one table, checked when
# the build is configured: a row whose digest is not 64 lower-case hexadecimal
# digits, or whose size is not a whole number, stops the configuration.
set(VORNA_FFMPEG_PINS ${CMAKE_CURRENT_LIST_DIR}/ffmpeg_pins.tsv CACHE FILEPATH
    "Table of the pinned FFmpeg build's SHA-256 digests and sizes")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORNA_FFMPEG_PINS})
file(STRINGS ${VORNA_FFMPEG_PINS} ffmpeg_pin_lines)
set(ffmpeg_pin_rows "")
foreach(line IN LISTS ffmpeg_pin_lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z0-9-]+)\t([A-Za-z0-9._/-]+)\t([^\t]*)\t([^\t]*)$")
        message(FATAL_ERROR "${VORNA_FFMPEG_PINS}: a row is not platform, entry, sha256, size: '${line}'")
    endif()
    set(platform ${CMAKE_MATCH_1})
    set(entry ${CMAKE_MATCH_2})
    set(digest ${CMAKE_MATCH_3})
    set(size ${CMAKE_MATCH_4})
    if(NOT digest MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR "${VORNA_FFMPEG_PINS}: the digest of ${platform} ${entry} is not 64 lower-case hexadecimal digits")
    endif()
    string(LENGTH "${digest}" digest_length)
    if(NOT digest_length EQUAL 64)
        message(FATAL_ERROR "${VORNA_FFMPEG_PINS}: the digest of ${platform} ${entry} is not 64 lower-case hexadecimal digits")
    endif()
    if(NOT size MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${VORNA_FFMPEG_PINS}: the size of ${platform} ${entry} is not a whole number")
    endif()
    string(APPEND ffmpeg_pin_rows "    {\"${platform}\", \"${entry}\", \"${digest}\", ${size}ull},\n")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/core/update/ffmpeg_pins.inc
     CONTENT "// Generated from ${VORNA_FFMPEG_PINS} when the build was configured.\n${ffmpeg_pin_rows}")

# The feed's Ed25519 signatures are checked by libsodium.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::SODIUM)

# The fixed test signing key of scripted update runs is compiled into test builds only.
if(VORNA_TESTS)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/update_fixture.cpp PROPERTIES
                                COMPILE_DEFINITIONS VORNA_UPDATE_TEST_KEY)
endif()

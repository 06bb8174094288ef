find_package(PkgConfig REQUIRED)
pkg_check_modules(KELV_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo libpng)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::KELV_PANGOCAIRO ${CMAKE_DL_LIBS})
# The SVG library's declarations only: it is opened when a document is first drawn
# (kelv/paint/svg_library.h), never linked.
pkg_check_modules(KELV_RSVG REQUIRED librsvg-2.0)
target_include_directories(${VORNA_LAYER_TARGET} SYSTEM PUBLIC ${KELV_RSVG_INCLUDE_DIRS})

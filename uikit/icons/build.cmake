# The icon set: a host tool checks the SVG documents named in uikit/icons/icons.txt and
# turns them into a C++ source of constant tables. A missing document, one that does not
# parse, or one drawn without currentColor fails the build.

find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_ICON_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
add_executable(icon_gen ${PROJECT_SOURCE_DIR}/scripts/icon_gen/icon_gen.cpp)
target_link_libraries(icon_gen PRIVATE PkgConfig::VORNA_ICON_RSVG)
target_include_directories(icon_gen PRIVATE ${PROJECT_SOURCE_DIR})
vorna_apply_flags(icon_gen)

file(GLOB icon_documents CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
set(icon_list ${CMAKE_CURRENT_LIST_DIR}/icons.txt)
# The icons and sizes a window draws as it starts (on an empty folder and on a listed one, in
# the details and the icons view) and at its first selection, drawn here into alpha masks so
# that a start never loads the SVG library; any other icon or size is drawn from its document
# when first shown, so a stale list costs only memory.
set(icon_masks ${CMAKE_CURRENT_LIST_DIR}/start-masks.txt)
set(icon_source ${PROJECT_BINARY_DIR}/generated/uikit/icon_table.cpp)
add_custom_command(
    OUTPUT ${icon_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/uikit
    COMMAND icon_gen ${icon_list} ${CMAKE_CURRENT_LIST_DIR} ${icon_source} ${icon_masks}
    DEPENDS icon_gen ${icon_list} ${icon_masks} ${icon_documents}
    COMMENT "Embedding the icon set from uikit/icons"
    VERBATIM)
target_sources(${VORNA_LAYER_TARGET} PRIVATE ${icon_source})

# Tests run the tool itself over small folders of their own.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/uikit/icon_gen_location.h
     CONTENT "#pragma once\n#define VORNA_ICON_GEN \"$<TARGET_FILE:icon_gen>\"\n")

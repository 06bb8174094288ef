# The blank Office Open XML packages of the New menu: a host tool packs the
# parts in scripts/ooxml_gen/parts into ZIP archives and writes them as a C++
# source of byte arrays.
find_package(ZLIB REQUIRED)

add_executable(ooxml_gen ${PROJECT_SOURCE_DIR}/scripts/ooxml_gen/ooxml_gen.cpp)
vorna_apply_flags(ooxml_gen)
target_link_libraries(ooxml_gen PRIVATE ZLIB::ZLIB)

set(ooxml_parts_dir ${PROJECT_SOURCE_DIR}/scripts/ooxml_gen/parts)
file(GLOB_RECURSE ooxml_parts CONFIGURE_DEPENDS ${ooxml_parts_dir}/*)
set(ooxml_source ${PROJECT_BINARY_DIR}/generated/core/newitems/blank_packages.cpp)
add_custom_command(
    OUTPUT ${ooxml_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/core/newitems
    COMMAND ooxml_gen ${ooxml_parts_dir} ${ooxml_source}
    DEPENDS ooxml_gen ${ooxml_parts}
    COMMENT "Packing the blank Office Open XML documents"
    VERBATIM)
target_sources(${VORNA_LAYER_TARGET} PRIVATE ${ooxml_source})

# The text catalog: a host tool turns core/text/catalog.tsv into a C++ source
# of constant tables and the header of named ids. The tool checks the table and
# fails the build when an id lacks a text in a language, its placeholders
# differ between languages, or a name is malformed or names two ids.

find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ICU::uc)

add_executable(catalog_gen ${PROJECT_SOURCE_DIR}/scripts/catalog_gen/catalog_gen.cpp)
vorna_apply_flags(catalog_gen)

set(catalog_table ${CMAKE_CURRENT_LIST_DIR}/catalog.tsv)
set(catalog_source ${PROJECT_BINARY_DIR}/generated/core/text/catalog_texts.cpp)
# The named ids (core/text/text_ids.h) are rewritten only when a name or id
# changes, so editing a text recompiles the catalog alone.
set(catalog_names ${PROJECT_BINARY_DIR}/generated/core/text/text_ids.h)
add_custom_command(
    OUTPUT ${catalog_source} ${catalog_names}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/core/text
    COMMAND catalog_gen ${catalog_table} ${catalog_source} 980 ${catalog_names}
    DEPENDS catalog_gen ${catalog_table}
    COMMENT "Generating the text catalog and its named ids from core/text/catalog.tsv"
    VERBATIM)
target_sources(${VORNA_LAYER_TARGET} PRIVATE ${catalog_source} ${catalog_names})

# Tests run the tool itself over small tables of their own.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/core/text/catalog_gen_location.h
     CONTENT "#pragma once\n#define VORNA_CATALOG_GEN \"$<TARGET_FILE:catalog_gen>\"\n")

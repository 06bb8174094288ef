# The text catalog: a host tool turns core/text/catalog.tsv into a C++ source
# of constant tables, the header of named ids and the header of the count. The
# tool checks the table and fails the build when an id is out of sequence or
# lacks a text in a language, its placeholders differ between languages, or a
# name is malformed or names two ids. A new text is a new row of the table
# and nothing else: the table says how many texts there are.

find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ICU::uc)

add_executable(catalog_gen ${PROJECT_SOURCE_DIR}/scripts/catalog_gen/catalog_gen.cpp)
vorna_apply_flags(catalog_gen)

set(catalog_table ${CMAKE_CURRENT_LIST_DIR}/catalog.tsv)
set(catalog_source ${PROJECT_BINARY_DIR}/generated/core/text/catalog_texts.cpp)
# The named ids (core/text/text_ids.h) are rewritten only when a name or id
# changes, so editing a text recompiles the catalog alone; a row added with a
# new name leaves the header's time as it was (catalog_gen says why), so only
# the sources that name it are recompiled. The count (core/text/text_count.h)
# changes with every row and is included by the catalog's own sources alone.
set(catalog_names ${PROJECT_BINARY_DIR}/generated/core/text/text_ids.h)
set(catalog_count ${PROJECT_BINARY_DIR}/generated/core/text/text_count.h)
add_custom_command(
    OUTPUT ${catalog_source} ${catalog_names} ${catalog_count}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/core/text
    COMMAND catalog_gen ${catalog_table} ${catalog_source} - ${catalog_names} ${catalog_count}
    DEPENDS catalog_gen ${catalog_table}
    COMMENT "Generating the text catalog, its named ids and its count from core/text/catalog.tsv"
    VERBATIM)
target_sources(${VORNA_LAYER_TARGET} PRIVATE ${catalog_source} ${catalog_names} ${catalog_count})

# Tests run the tool itself over small tables of their own.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/core/text/catalog_gen_location.h
     CONTENT "#pragma once\n#define VORNA_CATALOG_GEN \"$<TARGET_FILE:catalog_gen>\"\n")

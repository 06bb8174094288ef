# Extraction reads PDF text and pages through the PDF reader module
# (extract/pdf_module), opened at the first PDF, and inflates package and HWP
# streams with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ZLIB::ZLIB)
# Built before anything that may open it; the build tree's copy is found by its path.
if(TARGET vorna_pdf)
    add_dependencies(${VORNA_LAYER_TARGET} vorna_pdf)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/content/pdf_module_location.h
         CONTENT "#pragma once\n#define VORNA_PDF_MODULE_BUILT \"$<TARGET_FILE:vorna_pdf>\"\n")
endif()

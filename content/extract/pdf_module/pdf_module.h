// The interface of the PDF reader module (libvorna-pdf.so): poppler's C++
// interface behind a few plain C functions, so the program opens poppler
// and the libraries it pulls in (NSS, lcms, TIFF, OpenJPEG) at its first PDF
// instead of paying their relocated data and pages in every run. No exception
// leaves a function; every block one hands out is freed with
// vorna_pdf_release.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The version of this interface the module was built with; the program opens
// only a module whose version is its own.
#define VORNA_PDF_INTERFACE 1
int vorna_pdf_interface(void);

// The raw text of the document in `bytes`, all pages in page order, each after
// the first on a line of its own: 1 and a block of `*length` bytes in
// `*text`, or 0 for a damaged or locked document (an encrypted one is opened
// with the empty password).
int vorna_pdf_text(const char* bytes, size_t size, char** text, size_t* length);

// The first page drawn with its longer side `longer_side` pixels (at most 600
// dots an inch): 1 and `*width` × `*height` pixels of four bytes, blue, green,
// red, alpha, row after row, in `*pixels`; 0 when there is no page to draw.
int vorna_pdf_first_page(const char* bytes, size_t size, uint32_t longer_side, uint32_t* width, uint32_t* height,
                         unsigned char** pixels);

void vorna_pdf_release(void* block);

} // extern "C"

// Text of a PDF document: all pages in page order, an encrypted document
// opened with the empty password; and the picture of its first page. Larger
// than 64 MiB, damaged or locked documents give nothing; so does every
// document when the PDF reader module cannot be opened (pdf_module says why).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/unique_fd.h"
#include "content/extract/pdf_module/pdf_module.h"
#include "core/thumbnails/thumbnail_image.h"

namespace vorna::content {

// Owns `fd` and closes it on every path; returns finished text.
std::optional<std::string> extract_pdf_text(base::UniqueFd fd);

// The raw text of the PDF in `bytes`, unfinished.
std::optional<std::string> pdf_bytes_text(const std::string& bytes);

// The first page drawn to fit a square of `size` pixels on white. Owns `fd`.
std::optional<core::ThumbnailImage> pdf_first_page_picture(base::UniqueFd fd, std::uint32_t size);

// The functions of the PDF reader module (libvorna-pdf.so, pdf_module/pdf_module.h).
struct PdfModule {
    decltype(&::vorna_pdf_text) text;
    decltype(&::vorna_pdf_first_page) first_page;
    decltype(&::vorna_pdf_release) release;
};

// The module at `path`, or why it cannot be used: it cannot be opened, is a
// link, it or its folder belongs to a user other than root and this process's
// effective user or may be written by other users, it lacks a function or was
// built for another version of the interface. An opened module stays open.
std::expected<PdfModule, std::string> open_pdf_module(const std::string& path);

// The module, opened by the first call (of any thread): the one beside the
// running program, else the one this build made; or why neither can be used.
const std::expected<PdfModule, std::string>& pdf_module();

} // namespace vorna::content

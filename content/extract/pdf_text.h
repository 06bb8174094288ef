// Text of a PDF document: all pages in page order, an encrypted document
// opened with the empty password; and the picture of its first page. Larger
// than 64 MiB, damaged or locked documents give nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/unique_fd.h"
#include "core/thumbnails/thumbnail_image.h"

namespace vorna::content {

// Owns `fd` and closes it on every path; returns finished text.
std::optional<std::string> extract_pdf_text(base::UniqueFd fd);

// The raw text of the PDF in `bytes`, unfinished.
std::optional<std::string> pdf_bytes_text(const std::string& bytes);

// The first page drawn to fit a square of `size` pixels on white. Owns `fd`.
std::optional<core::ThumbnailImage> pdf_first_page_picture(base::UniqueFd fd, std::uint32_t size);

} // namespace vorna::content

// Text of a PDF document: all pages in page order, an encrypted document
// opened with the empty password. Larger than 64 MiB, damaged or locked
// documents give nothing.
#pragma once

#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace vorna::content {

// Owns `fd` and closes it on every path; returns finished text.
std::optional<std::string> extract_pdf_text(base::UniqueFd fd);

// The raw text of the PDF in `bytes`, unfinished.
std::optional<std::string> pdf_bytes_text(const std::string& bytes);

} // namespace vorna::content

// Paragraph text of HWP documents: the binary 5.0 form (a compound file
// whose body sections are record streams, usually raw-Deflate compressed)
// and the XML package form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace vorna::content {

// The text of the paragraph-text records of one (decompressed) section
// stream, one line break after each record. A truncated record ends it.
std::string hwp_section_text(std::string_view section);

// The raw text of an HWP document in the binary form held in `bytes`;
// nothing when it is damaged or password-protected.
std::optional<std::string> hwp_binary_text(std::string bytes);

// `extension` "hwpx" reads the package form, anything else the binary
// form. `fd` is owned and closed on every path.
std::optional<std::string> extract_hwp_text(std::string_view extension, base::UniqueFd fd);

} // namespace vorna::content

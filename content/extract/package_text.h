// Text of documents that are ZIP archives of XML parts (OpenDocument,
// Office Open XML and the older packaged presentation, word-processing and
// spreadsheet formats): the parts that carry the text, in a natural order,
// joined with line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"

namespace vorna::content {

// The name with every run of ASCII digits left-padded with "0" to at least
// eight characters, so that byte order is number order (slide2 < slide10).
std::string natural_name_key(std::string_view name);

// Sorts names by their natural key; names with equal keys keep their order.
void sort_by_natural_key(std::vector<std::string>& names);

// `extension` is the lower-cased reader extension; `fd` is owned and closed
// on every path. Raw text (possibly empty) or nothing.
std::optional<std::string> extract_package_text(std::string_view extension, base::UniqueFd fd);

} // namespace vorna::content

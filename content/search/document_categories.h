// Which kinds of document an indexed file most resembles: its text (or its
// media fragments) against fixed descriptions of eight categories.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

class ContentSearcher;

// The keys of the three closest categories, closest first; none when the
// file is not indexed and current, or has neither text nor fragments.
std::optional<std::vector<std::string>> classify_document(const ContentSearcher& searcher, std::string_view path);

// Display names of a category key; empty for any other key.
std::string category_label_en(std::string_view key);
std::string category_label_ko(std::string_view key);

}  // namespace vorna::content

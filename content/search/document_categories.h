// Which kinds of document an indexed file most resembles: its text (or its
// media fragments) against fixed descriptions of eight categories.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ui_language.h"

namespace vorna::content {

class ContentSearcher;

// The keys of the three closest categories, closest first; none when the
// file is not indexed and current, or has neither text nor fragments.
std::optional<std::vector<std::string>> classify_document(const ContentSearcher& searcher, std::string_view path);

// The name a category key is shown under in `language`; empty for any other
// key. The Korean name is also the tag a suggestion gives, whatever the
// window's language, so that a category is one tag in every window.
std::string category_label(core::UiLanguage language, std::string_view key);

}  // namespace vorna::content

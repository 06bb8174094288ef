#pragma once
// The words of a search text seen apart: the plain terms, the kind filters
// typed as "kind:" words, and the kind selection of the search panel with
// the caption its menu shows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ui_language.h"

namespace vorna::core {

// The kind menu's selection: bits 0 to 7 are app, folder, document, pdf,
// image, video, audio and archive (the order of `kind_filter_names`); the
// higher bits name nothing.
using KindSet = std::uint16_t;

// The terms of the text that are not filter words, in order and as typed; a
// double-quoted phrase is one term.
std::vector<std::string> query_plain_terms(std::string_view text);

// For each "kind:" word (any letter case), its lower-cased value, in order;
// a bare "kind:" gives nothing.
std::vector<std::string> query_kind_filters(std::string_view text);

// The caption of a selection: the label of its lowest kind, with the count
// of the further kinds after it ("문서 외 2", "書類 ほか2件", "Documents +2");
// none when no kind is selected.
std::optional<std::string> kind_filter_caption(KindSet kinds, UiLanguage language);

// The label of one kind of the filter, by its bit (0 apps ... 7 archives);
// empty past the eight.
std::string_view kind_label(std::size_t bit, UiLanguage language);

} // namespace vorna::core

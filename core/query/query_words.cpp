#include "core/query/query_words.h"

#include <array>
#include <bit>

#include "core/entry/query_terms.h"
#include "core/naming/unicode.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

// The label rows in bit order.
constexpr std::array<TextId, 8> kind_labels = {text::group_apps,       text::group_folders,      text::group_documents,
                                               text::kind_filter_pdf,  text::kind_filter_photos, text::group_videos,
                                               text::group_audio,      text::group_archives};

} // namespace

std::vector<std::string> query_plain_terms(std::string_view text) {
    std::vector<std::string> plain;
    for (std::string& term : split_query_terms(text)) {
        if (!is_query_filter_token(term)) plain.push_back(std::move(term));
    }
    return plain;
}

std::vector<std::string> query_kind_filters(std::string_view text) {
    std::vector<std::string> kinds;
    for (const std::string& term : split_query_terms(text)) {
        const std::string lowered = lower_case(term);
        if (lowered.starts_with("kind:") && lowered.size() > 5) kinds.push_back(lowered.substr(5));
    }
    return kinds;
}

std::string_view kind_label(std::size_t bit, UiLanguage language) {
    if (bit >= kind_labels.size()) return {};
    return ui_text(language, kind_labels[bit]);
}

std::optional<std::string> kind_filter_caption(KindSet kinds, UiLanguage language) {
    const unsigned named = kinds & 0xFFu;
    if (named == 0) return std::nullopt;
    const int lowest = std::countr_zero(named);
    const std::string_view caption = ui_text(language, kind_labels[static_cast<std::size_t>(lowest)]);
    const int further = std::popcount(named) - 1;
    if (further == 0) return std::string(caption);
    return fill_placeholders(ui_text(language, text::kind_filter_more), {{"kind", caption}, {"n", std::to_string(further)}});
}

} // namespace vorna::core

#include "core/entry/query_terms.h"

#include <array>

#include <unicode/utf8.h>

#include "core/naming/unicode.h"

namespace vorna::core {

std::optional<std::string> kind_filter_value(std::span<const std::string> words) {
    for (const std::string& word : words) {
        const std::string lowered = lower_case(word);
        if (lowered.starts_with("kind:")) return lowered.substr(5);
    }
    return std::nullopt;
}

std::vector<std::string> split_query_terms(std::string_view text) {
    std::vector<std::string> terms;
    std::string term;
    bool begun = false;
    const auto finish = [&] {
        if (begun) terms.push_back(std::move(term));
        term.clear();
        begun = false;
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (is_white_space(static_cast<char32_t>(c))) {
            finish();
        } else if (c == '"') {
            const std::size_t closing = text.find('"', static_cast<std::size_t>(i));
            if (closing == std::string_view::npos) {
                finish();
            } else {
                term.append(text.substr(static_cast<std::size_t>(i), closing - static_cast<std::size_t>(i)));
                begun = true;
                i = static_cast<int32_t>(closing) + 1;
            }
        } else {
            term.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            begun = true;
        }
    }
    finish();
    return terms;
}

bool is_query_filter_token(std::string_view word) {
    static constexpr std::array<std::string_view, 5> prefixes = {"kind:", "size:", "modified:", "modified-range:",
                                                                 "tag:"};
    const std::string lowered = lower_case(word);
    for (std::string_view prefix : prefixes) {
        if (lowered.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace vorna::core

// Documents and query words from outside: decoding, markup removal, the
// collapsed text and the match snippet always give UTF-8 within their limits,
// and the ranking keys agree with the full match, the raw bytes included.
#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/search/content_match.h"
#include "core/search/document_text.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <vector>

using vorna::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::optional<std::string> decoded = vorna::core::decode_document_bytes(input);
    if (decoded) require(vorna::base::is_valid_utf8(*decoded), "decoded text is UTF-8");

    // The first line is the query, the rest the document.
    const std::size_t line_end = input.find('\n');
    const std::string_view query = input.substr(0, line_end == std::string_view::npos ? 0 : line_end);
    const std::string body = decoded ? *decoded : vorna::base::utf8_lossy(input);
    const std::string text = vorna::core::strip_markup(body);
    require(vorna::base::is_valid_utf8(text), "markup removal keeps UTF-8");
    if (body.find('&') == std::string::npos)
        require(text.find('<') == std::string::npos, "no tag opening survives without an entity");

    const std::string normal = vorna::core::normalize_extracted_text(text);
    require(vorna::base::is_valid_utf8(normal), "collapsed text is UTF-8");
    require(vorna::base::char_count(normal) <= vorna::core::snippet_char_limit, "collapsed text is short");
    require(normal.find("  ") == std::string::npos, "no double space after collapsing");

    std::vector<std::string> words;
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        words.push_back(vorna::core::fold_text(vorna::base::utf8_lossy(rest.substr(0, space))));
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    for (const std::string_view document : {std::string_view(text), input}) {
        const auto match = vorna::core::content_match_snippets(words, words, document);
        const auto keys = vorna::core::content_match_keys(words, words, document);
        require(match.has_value() == keys.has_value(), "the keys find what the match finds");
        if (match && keys) {
            require(match->hits == keys->hits && match->phrase == keys->phrase, "the keys are the match's");
        }
    }
    if (const auto match = vorna::core::content_match_snippets(words, words, text)) {
        require(vorna::base::is_valid_utf8(match->snippet), "snippet is UTF-8");
        require(vorna::base::char_count(match->snippet) <= vorna::core::snippet_char_limit, "snippet is short");
        require(match->hits >= words.size(), "every term was counted");
        require(!match->page || *match->page >= 1, "pages count from 1");
    }
    return 0;
}

// The bigram and word-suffix forms of stored texts (extracted from files) and
// of search terms.
// The input is a list of terms split at NUL bytes; the whole input is also a
// stored text. The two sides must agree: the query of one text holds exactly
// the tokens stored for it.
#include "base/utf8.h"
#include "content/index/bigrams.h"
#include "content/index/word_suffixes.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vorna::content;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::string grams = grams_text(input);
    vorna::fuzz::require(vorna::base::is_valid_utf8(grams), "stored tokens are UTF-8");
    vorna::fuzz::require(grams.find('"') == std::string::npos, "no double quote in stored tokens");
    vorna::fuzz::require(grams.find("  ") == std::string::npos && !grams.starts_with(' ') && !grams.ends_with(' '),
                         "tokens separated by single spaces");

    // One term: the phrases, unquoted and joined by spaces, are the stored tokens.
    const std::vector<std::string> whole = {std::string(input)};
    const auto query = build_match_query(whole);
    vorna::fuzz::require(query.has_value() == !grams.empty(), "a query exactly when there are tokens");
    if (query) {
        std::string tokens;
        for (std::size_t at = 0; at < query->size();) {
            if (query->compare(at, 5, " AND ") == 0) {
                tokens += ' ';
                at += 5;
            } else {
                if ((*query)[at] != '"') tokens += (*query)[at];
                ++at;
            }
        }
        vorna::fuzz::require(tokens == grams, "query tokens equal stored tokens");
    }

    std::vector<std::string> terms;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0') {
            terms.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    (void)build_match_query(terms);

    // The word suffixes stand token for token where the bigrams stand.
    const std::string suffixes = suffixes_text(input);
    const IndexTokens both = index_tokens(input);
    vorna::fuzz::require(both.grams == grams && both.suffixes == suffixes, "one pass gives both forms");
    vorna::fuzz::require(vorna::base::is_valid_utf8(suffixes), "suffix tokens are UTF-8");
    vorna::fuzz::require(suffixes.find('"') == std::string::npos, "no double quote in suffix tokens");
    const auto spaces = [](const std::string& tokens) { return std::ranges::count(tokens, ' '); };
    vorna::fuzz::require(suffixes.empty() == grams.empty() && spaces(suffixes) == spaces(grams),
                         "as many suffix tokens as bigram tokens");
    vorna::fuzz::require(build_suffix_match_query(whole).has_value() == (split_index_words(input).size() == 1),
                         "a whole-word query exactly for one word");
    (void)build_suffix_match_query(terms);
    return 0;
}

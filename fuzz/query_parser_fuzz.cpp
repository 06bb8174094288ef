// The search field's text: the natural-language phrases, the filter words
// and the chips of both query records. Chip spans must lie inside the text,
// in order and apart, and removing a chip must never grow the text.
#include <cstdint>

#include "core/naming/unicode.h"
#include "core/query/query_chips.h"
#include "core/query/search_bar_query.h"
#include "core/query/search_query.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;
using vorna::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text = vorna::fuzz::as_text(data, size);
    constexpr double now = 1710331200;
    constexpr std::int32_t offset = 9 * 3600;

    const SearchBarQuery query = SearchBarQuery::parse(text, offset, now);
    const std::size_t length = to_code_points(text).size();
    std::size_t previous_end = 0;
    for (const QueryChip& chip : query.chips) {
        if (chip.kind != ChipKind::Phrase) continue;
        require(chip.span.start < chip.span.end && chip.span.end <= length, "phrase span inside the text");
        require(previous_end <= chip.span.start, "phrase spans in order and apart");
        previous_end = chip.span.end;
    }
    require(query.words.size() == query.folded_words.size(), "every word folded");
    require(to_code_points(query_plain_text(text, query.chips)).size() <= length, "plain text no longer");
    for (const QueryChip& chip : query.chips) {
        require(to_code_points(remove_query_chip(text, chip)).size() <= length, "removal never grows the text");
    }

    SearchQuery content = SearchQuery::parse(text, offset, now);
    content.add_kind_term(0xFFFF);
    Entry item = Entry::make("/x/item.pdf", true);
    item.size = 1000;
    item.modified = now;
    const TagLookup tags = [](std::string_view) { return std::vector<std::string>{"tag", "a b"}; };
    (void)content.matches_terms(item, tags, now);
    (void)query.matches_item(item, tags, now);
    return 0;
}

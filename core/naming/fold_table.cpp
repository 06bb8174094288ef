#include "core/naming/fold_table.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

CodePointFold fold_alone(char32_t c) {
    std::string text;
    base::append_utf8(text, c);
    const std::string folded = fold_text_by_rules(text);
    CodePointFold fold;
    if (folded.size() > 6) return fold;
    std::copy(folded.begin(), folded.end(), fold.bytes);
    fold.length = static_cast<std::uint8_t>(folded.size());
    fold.usable = true;
    fold.key_is_bytes = true;
    for (std::size_t at = 0; at < folded.size();) {
        char32_t code = 0;
        const std::size_t length = std::max<std::size_t>(base::decode_utf8(folded, at, code), 1);
        if ((code >= '0' && code <= '9') || (is_hangul(code) && is_letter(code))) fold.key_is_bytes = false;
        at += length;
    }
    return fold;
}

}  // namespace

const FoldTable& FoldTable::instance() {
    static const FoldTable table;
    return table;
}

void FoldTable::make_page(std::size_t page) const {
    const std::lock_guard lock(making_);
    if (made_[page].load(std::memory_order_relaxed)) return;
    for (std::size_t index = page * page_size; index < std::min(count, (page + 1) * page_size); ++index) {
        const char32_t c = index < two_byte_count ? static_cast<char32_t>(0x80 + index)
                                                  : static_cast<char32_t>(0x3040 + (index - two_byte_count));
        folds_[index] = fold_alone(c);
        // A capital sigma lowers to the final form at the end of a word.
        if (c == 0x3A3) folds_[index].usable = false;
    }
    made_[page].store(true, std::memory_order_release);
}

}  // namespace vorna::core

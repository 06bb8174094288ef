#include "core/stores/tag_names.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

struct ColorRow {
    ColorLabel code;
    std::string_view english; // the two names a colour tag is stored under
    std::string_view korean;
    TextId shown;             // its name in the user's language
};

// The walking order of tag_name_variants and tag suggestions.
constexpr std::array<ColorRow, 7> color_rows{{
    {ColorLabel::Gray, "Gray", "회색", text::color_gray},
    {ColorLabel::Green, "Green", "초록색", text::color_green},
    {ColorLabel::Purple, "Purple", "보라색", text::color_purple},
    {ColorLabel::Blue, "Blue", "파란색", text::color_blue},
    {ColorLabel::Yellow, "Yellow", "노란색", text::color_yellow},
    {ColorLabel::Red, "Red", "빨간색", text::color_red},
    {ColorLabel::Orange, "Orange", "주황색", text::color_orange},
}};

const ColorRow* english_row(std::string_view trimmed) {
    for (const ColorRow& row : color_rows) {
        if (base::equal_ignoring_ascii_case(trimmed, row.english)) return &row;
    }
    return nullptr;
}

const ColorRow* color_row(std::string_view name) {
    const std::string_view trimmed = trim_tag(name);
    if (const ColorRow* row = english_row(trimmed)) return row;
    for (const ColorRow& row : color_rows) {
        if (trimmed == row.korean) return &row;
    }
    return nullptr;
}

std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

} // namespace

std::string_view trim_tag(std::string_view name) {
    std::size_t start = 0;
    while (start < name.size()) {
        char32_t code = 0;
        auto length = base::decode_utf8(name, start, code);
        if (length == 0 || !is_white_space(code)) break;
        start += length;
    }
    std::size_t end = name.size();
    while (end > start) {
        auto begin = end - 1;
        while (begin > start && base::is_continuation_byte(name[begin])) --begin;
        char32_t code = 0;
        auto length = base::decode_utf8(name, begin, code);
        if (length != end - begin || !is_white_space(code)) break;
        end = begin;
    }
    return name.substr(start, end - start);
}

std::string clean_tag_name(std::string_view text) {
    std::string cleaned;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view piece = trim_tag(text.substr(start, end - start));
        if (!piece.empty()) {
            if (!cleaned.empty()) cleaned += ' ';
            cleaned += piece;
        }
        start = end + 1;
    }
    return cleaned;
}

bool tag_names_differ(std::string_view a, std::string_view b) {
    return without_spaces(fold_text(a)) != without_spaces(fold_text(b));
}

bool same_tag(std::string_view a, std::string_view b) {
    if (fold_text(a) == fold_text(b)) return true;
    const ColorRow* first = color_row(a);
    return first != nullptr && first == color_row(b);
}

std::optional<ColorLabel> parse_color_label(std::string_view name) {
    const ColorRow* row = color_row(name);
    if (row == nullptr) return std::nullopt;
    return row->code;
}

std::optional<std::string> color_label_text(UiLanguage language, std::string_view name) {
    const ColorRow* row = color_row(name);
    if (row == nullptr) return std::nullopt;
    return std::string(ui_text(language, row->shown));
}

std::string canonical_color_tag(std::string_view name) {
    if (const ColorRow* row = english_row(trim_tag(name))) return std::string(row->korean);
    return std::string(name);
}

std::vector<std::string> english_color_names() {
    std::vector<std::string> names;
    for (const ColorRow& row : color_rows) names.emplace_back(row.english);
    return names;
}

std::vector<std::string> tag_name_variants(std::string_view name) {
    std::vector<std::string> variants{std::string(name)};
    if (const ColorRow* row = color_row(name)) {
        variants.emplace_back(row->english);
        variants.push_back(canonical_color_tag(row->english));
    }
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    return variants;
}

} // namespace vorna::core

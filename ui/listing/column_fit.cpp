#include "ui/listing/column_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "core/text/size_format.h"

namespace vorna::ui {

namespace {

constexpr float title_size = 12;
constexpr float name_size = 13;
constexpr float cell_size = 12;
constexpr float title_extra = 15;
constexpr float indent_per_level = 16;
// Room for the icon and padding of a name cell, and for the padding of other cells.
constexpr float name_extra = 76;
constexpr float cell_extra = 32;
// How much wider a shaped text may be than the sum of its characters shaped
// one by one. Kerning and ligatures only narrow Latin, Greek, Cyrillic and
// the CJK scripts; joined and reordered scripts stay well inside this.
constexpr float shaping_slack = 1.25f;

float text_width(kelv::TextSystem& text, std::string_view line, float size) {
    if (line.empty()) return 0;
    return text.layout(line, kelv::FontSpec{.size = size}, kelv::TextOptions{.wrap = false})->size().width;
}

// The sum of a text's characters shaped one by one, each distinct character
// shaped once: a cheap stand-in that orders the texts by width.
class CharacterWidths {
public:
    CharacterWidths(kelv::TextSystem& text, float size) : text_(&text), size_(size) {}

    float estimate(std::string_view line) {
        float sum = 0;
        for (std::size_t at = 0; at < line.size();) {
            char32_t code = 0;
            const std::size_t length = std::max<std::size_t>(base::decode_utf8(line, at, code), 1);
            const auto [found, added] = widths_.try_emplace(code, 0.f);
            if (added) found->second = text_width(*text_, line.substr(at, length), size_);
            sum += found->second;
            at += length;
        }
        return sum;
    }

private:
    kelv::TextSystem* text_;
    float size_;
    std::unordered_map<char32_t, float> widths_;
};

struct Candidate {
    std::string text;
    float indent = 0;
    float estimate = 0;
};

} // namespace

ColumnMinimums column_minimums(kelv::TextSystem& text, core::UiLanguage language) {
    // The header cell: 8 before the title, the 10 px sort mark and the 6 px
    // resize handle after it; a value cell pads 8 each side.
    constexpr float header_extra = 8 + 10 + 6;
    constexpr float value_extra = 16;
    constexpr float value_size = 12.5f;
    ColumnMinimums minimums;
    for (std::size_t i = 0; i < minimums.widths.size(); ++i) {
        const auto column = static_cast<core::ListColumn>(i);
        float least = static_cast<float>(core::min_column_width(column));
        if (column != core::ListColumn::name)
            least = std::max(least, std::ceil(text_width(text, column_title(language, column), title_size) + header_extra));
        if (column == core::ListColumn::size) {
            // The widest texts of each unit the sizes are written in (steps of
            // a thousand, the unit chosen before rounding): 999 bytes, a unit's
            // last value before the next ("1000KB") and, from MB on, its last
            // with a decimal ("100.0MB").
            constexpr std::uint64_t widest_sizes[] = {999,
                                                      999'999,
                                                      99'999'999,
                                                      999'999'999,
                                                      99'999'999'999,
                                                      999'999'999'999,
                                                      99'999'999'999'999,
                                                      999'999'999'999'999};
            for (const std::uint64_t bytes : widest_sizes) {
                least = std::max(least, std::ceil(text_width(text, core::format_byte_size(language, bytes), value_size) +
                                                  value_extra));
            }
        }
        minimums.widths[i] = least;
    }
    return minimums;
}

double fitted_column_width(kelv::TextSystem& text, core::UiLanguage language, const PaneRows& rows,
                           core::ListColumn column, DateContext dates) {
    const bool name = column == core::ListColumn::name;
    const float size = name ? name_size : cell_size;
    float widest = text_width(text, column_title(language, column), title_size) + title_extra;

    // Shaping thousands of texts one by one takes longer than a frame, so
    // they are taken widest first by their estimate, and shaping stops once
    // no text left can be wider than the widest found.
    CharacterWidths characters(text, size);
    std::vector<Candidate> candidates;
    for (std::size_t index = 0; index < rows.count() && candidates.size() < column_fit_max_rows; ++index) {
        const core::Entry* entry = rows.entry(index);
        if (entry == nullptr) continue;
        Candidate candidate{.text = name ? entry_title(*entry) : column_cell_text(language, *entry, column, dates)};
        if (name) candidate.indent = indent_per_level * static_cast<float>(std::min(rows.depth(index), column_fit_max_depth));
        candidate.estimate = characters.estimate(candidate.text);
        candidates.push_back(std::move(candidate));
    }
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto bound = [&](std::size_t i) { return candidates[i].estimate * shaping_slack + candidates[i].indent; };
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return bound(a) > bound(b); });
    for (const std::size_t i : order) {
        if (bound(i) <= widest) break;
        widest = std::max(widest, text_width(text, candidates[i].text, size) + candidates[i].indent);
    }

    const double fitted = std::ceil(static_cast<double>(widest) + (name ? name_extra : cell_extra));
    if (!std::isfinite(fitted)) return core::default_column_width(column);
    return std::clamp(fitted, core::min_column_width(column), core::max_column_width);
}

} // namespace vorna::ui

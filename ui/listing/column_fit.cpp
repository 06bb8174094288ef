#include "ui/listing/column_fit.h"

#include <algorithm>
#include <cmath>
#include <string_view>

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

float text_width(kelv::TextSystem& text, std::string_view line, float size) {
    if (line.empty()) return 0;
    return text.layout(line, kelv::FontSpec{.size = size}, kelv::TextOptions{.wrap = false})->size().width;
}

} // namespace

double fitted_column_width(kelv::TextSystem& text, core::UiLanguage language, const PaneRows& rows,
                           core::ListColumn column, DateContext dates) {
    const bool name = column == core::ListColumn::name;
    float widest = text_width(text, column_title(language, column), title_size) + title_extra;
    std::size_t measured = 0;
    for (std::size_t index = 0; index < rows.count() && measured < column_fit_max_rows; ++index) {
        const core::Entry* entry = rows.entry(index);
        if (entry == nullptr) continue;
        ++measured;
        const float width =
            name ? text_width(text, entry_title(*entry), name_size) +
                       indent_per_level * static_cast<float>(std::min(rows.depth(index), column_fit_max_depth))
                 : text_width(text, column_cell_text(language, *entry, column, dates), cell_size);
        widest = std::max(widest, width);
    }
    const double fitted = std::ceil(static_cast<double>(widest) + (name ? name_extra : cell_extra));
    if (!std::isfinite(fitted)) return core::default_column_width(column);
    return std::clamp(fitted, core::min_column_width(column), core::max_column_width);
}

} // namespace vorna::ui

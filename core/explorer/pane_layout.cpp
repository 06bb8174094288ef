#include "core/explorer/pane_layout.h"

#include "core/text/placeholders.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr std::string_view names[] = {"single", "columns2", "rows2", "columns3", "rows3", "columns4", "rows4", "grid"};
constexpr int pane_counts[] = {1, 2, 2, 3, 3, 4, 4, 4};

constexpr TextId single_label = 47;
constexpr TextId grid_label = 48;
constexpr TextId columns_label = 49; // "가로로 {n}개"
constexpr TextId rows_label = 50;    // "세로로 {n}개"

} // namespace

std::optional<PaneLayout> PaneLayout::parse(std::string_view name) {
    for (std::uint8_t k = 0; k < std::size(names); ++k) {
        if (name == names[k]) {
            return PaneLayout(static_cast<Kind>(k));
        }
    }
    return std::nullopt;
}

std::string_view PaneLayout::name() const { return names[kind]; }

int PaneLayout::pane_count() const { return pane_counts[kind]; }

std::string PaneLayout::label(UiLanguage language) const {
    switch (kind) {
    case single: return std::string(ui_text(language, single_label));
    case grid: return std::string(ui_text(language, grid_label));
    default: break;
    }
    const bool stacked = kind == rows2 || kind == rows3 || kind == rows4;
    const char count[] = {static_cast<char>('0' + pane_count()), '\0'};
    return fill_placeholders(ui_text(language, stacked ? rows_label : columns_label), {{"n", count}});
}

} // namespace vorna::core

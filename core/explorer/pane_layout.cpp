#include "core/explorer/pane_layout.h"

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

constexpr std::string_view names[] = {"single", "columns2", "rows2", "columns3", "rows3", "columns4", "rows4", "grid"};
constexpr int pane_counts[] = {1, 2, 2, 3, 3, 4, 4, 4};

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
    case single:
        return std::string(ui_text(language, text::no_split));
    case grid:
        return std::string(ui_text(language, text::two_by_two_grid));
    default: break;
    }
    const bool stacked = kind == rows2 || kind == rows3 || kind == rows4;
    const char count[] = {static_cast<char>('0' + pane_count()), '\0'};
    return fill_placeholders(ui_text(language, stacked ? text::panes_stacked : text::panes_side_by_side),
                             {{"n", count}});
}

} // namespace vorna::core

// How the panes of a window are arranged.
#pragma once

#include "core/text/ui_language.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

struct PaneLayout {
    enum Kind : std::uint8_t {
        single = 0,
        columns2 = 1, // side by side
        rows2 = 2,    // stacked
        columns3 = 3,
        rows3 = 4,
        columns4 = 5,
        rows4 = 6,
        grid = 7, // two by two
    };
    Kind kind = single;

    constexpr PaneLayout() = default;
    constexpr PaneLayout(Kind layout) : kind(layout) {} // NOLINT: a layout is its kind

    // The layout named exactly `name` ("single", "columns2", ..., "grid").
    static std::optional<PaneLayout> parse(std::string_view name);
    std::string_view name() const;
    int pane_count() const;
    // The layout menu's label: "분할 없음", "가로로 3개", "2 × 2 Grid", ...
    std::string label(UiLanguage language) const;

    friend bool operator==(PaneLayout, PaneLayout) = default;
};

} // namespace vorna::core

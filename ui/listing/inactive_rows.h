// The rows of a pane without focus: a light list of at most 500 items, one
// 24 px row each with a folder glyph, the name and the size. Rows are drag
// sources and folder rows take drops, as listing rows do.
#pragma once

#include <cstddef>
#include <optional>

#include "core/text/ui_language.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"
#include "ui/listing/pane_listing_view.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

inline constexpr std::size_t inactive_row_limit = 500;

struct InactiveRowSource {
    const PaneRows& rows;
    core::UiLanguage language = core::UiLanguage::Korean;
    const uikit::Palette& palette;
    kelv::WeakEntity<PaneListingView> listing; // drops on folder rows go to it
    std::size_t next_row = 0;                 // the pane row read next
    std::size_t limit = inactive_row_limit;   // rows still to be produced
    std::size_t index = 0;                    // position of the next produced row
};

// The next row ("inactive-row" with its position); none once the pane has no
// further entry or the limit is reached. Group headers are skipped and take
// no position.
std::optional<kelv::AnyElement> inactive_pane_row(InactiveRowSource& source);

} // namespace vorna::ui

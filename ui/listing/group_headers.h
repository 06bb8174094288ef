// The headers of the grouped mode: one row above each group of entries
// (folders, a kind, a first letter, a size class or a month).
#pragma once

#include <string>

#include "core/listing/listing_view.h"
#include "core/text/ui_language.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

class PaneRows;

// The label of a group: "Folders", "PDF Document", "A", "Small", "March 2024", "No Date".
std::string group_header_label(core::UiLanguage language, const core::GroupKey& key);

// The header row of row `index` (a group header): its label and entry count.
kelv::AnyElement group_header_row(core::UiLanguage language, const PaneRows& rows, std::size_t index,
                                  const uikit::Palette& palette);

} // namespace vorna::ui

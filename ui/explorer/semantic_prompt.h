// The offer of the optional search downloads: when it opens and what its
// buttons do.
#pragma once

#include <cstdint>

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// Opens the offer when something is missing, over no sheet and never in
// a scripted run: `requested` when the user chose content search, else
// the start-up offer, once a run and only while it is not turned off.
// A scripted run's own step (`by_script`) may open it.
void maybe_open_semantic_prompt(ExplorerView& view, bool requested, ExplorerView::Cx& cx, bool by_script = false);
// Starts the missing downloads; the offer stays open and follows them.
void start_model_downloads(ExplorerView& view, ExplorerView::Cx& cx);
// The offer's buttons: 0 Install, 1 Don't Show Again, any other closes.
void answer_semantic_prompt(ExplorerView& view, std::uint8_t choice, ExplorerView::Cx& cx);

} // namespace vorna::ui

// Tags and folder colours follow their items: after a file operation, the
// labels of what it renamed or moved go to the new paths, and its copies get
// the labels of their sources.
#pragma once

#include <vector>

#include "core/stores/folder_colors.h"
#include "core/stores/path_move.h"
#include "core/stores/tag_store.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

struct LabelCarry {
    std::vector<PathMove> moves;
    std::vector<PathMove> copies;
    bool empty() const { return moves.empty() && copies.empty(); }
};

LabelCarry label_carry_of(const TransferOutcome& outcome);

// Either store may be missing; failed writes are dropped (the folder colours
// print theirs).
void carry_labels(const LabelCarry& carry, TagSource* tags, SharedFolderColors* colors);

} // namespace vorna::core

#include "core/stores/labels_after_transfer.h"

namespace vorna::core {

LabelCarry label_carry_of(const TransferOutcome& outcome) {
    LabelCarry carry;
    for (const auto& [from, to] : outcome.moved) carry.moves.push_back({from, to});
    for (const auto& [from, to] : outcome.copied) carry.copies.push_back({from, to});
    return carry;
}

void carry_labels(const LabelCarry& carry, TagSource* tags, SharedFolderColors* colors) {
    if (carry.empty()) return;
    if (tags) (void)tags->carry_tags(carry.moves, carry.copies);
    if (colors) (void)colors->carry_labels(carry.moves, carry.copies);
}

} // namespace vorna::core

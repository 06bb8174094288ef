// The source item of a transfer-recovery journal record: the identity text
// of the item a transfer started from and, when known, its object text. The
// journal writes it compactly: {"identity":"...","object":null}.
#pragma once

#include <optional>
#include <string>

#include "core/json/json_record.h"
#include "core/transfer/recovery_record.h"

namespace vorna::core {

// One type with the journal's own record, so both read and write the same thing.
using transfer_recovery::SourceItem;

// Writes the member "source_item": the item, or null without one.
void write_source_item_member(json::JsonWriter& writer, const std::optional<SourceItem>& item);

} // namespace vorna::core

// How the scripted steps see the process's transfer queue: a copy of its
// rows, the rows still open, the names of their states, and a row found by
// its item's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/transfers/transfer_rows.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// A copy taken under the hub's lock; none when the window has no hub.
std::optional<core::RowsSnapshot> script_transfer_rows(const ExplorerView& view);

// Queued, running or waiting for a conflict choice.
bool transfer_row_open(const core::TransferRow& row);
std::size_t open_transfer_rows(const core::RowsSnapshot& rows);

// "queued", "transferring", "conflict", "done", "skipped", "cancelled", "failed".
std::string_view transfer_state_name(core::RowState state);
std::optional<core::RowState> transfer_state_named(std::string_view name);

// The id of the row whose item is named so: the first exact match in queue
// order, else the only match once both sides are keyed and lower-cased.
std::optional<std::uint64_t> find_transfer_row(const core::RowsSnapshot& rows, std::string_view name);

// "대기열에 {name}이(가) 없습니다".
std::string transfer_not_queued_text(std::string_view name);

} // namespace vorna::ui

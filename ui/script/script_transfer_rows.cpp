#include "ui/script/script_transfer_rows.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::ui {

namespace {

constexpr std::array<std::string_view, 7> state_names = {"queued", "transferring", "conflict", "done",
                                                         "skipped", "cancelled",   "failed"};

std::string loose_key(std::string_view name) {
    return core::lower_case(core::path_key(name));
}

} // namespace

std::optional<core::RowsSnapshot> script_transfer_rows(const ExplorerView& view) {
    if (!view.hub || !view.hub->transfers) return std::nullopt;
    return view.hub->transfers->snapshot();
}

bool transfer_row_open(const core::TransferRow& row) {
    return static_cast<std::uint8_t>(row.state) < static_cast<std::uint8_t>(core::RowState::Done);
}

std::size_t open_transfer_rows(const core::RowsSnapshot& rows) {
    return static_cast<std::size_t>(std::ranges::count_if(rows.rows, transfer_row_open));
}

std::string_view transfer_state_name(core::RowState state) {
    const auto index = static_cast<std::size_t>(state);
    return index < state_names.size() ? state_names[index] : std::string_view("failed");
}

std::optional<core::RowState> transfer_state_named(std::string_view name) {
    const auto found = std::ranges::find(state_names, name);
    if (found == state_names.end()) return std::nullopt;
    return static_cast<core::RowState>(found - state_names.begin());
}

std::optional<std::uint64_t> find_transfer_row(const core::RowsSnapshot& rows, std::string_view name) {
    const std::string wanted = core::native_path(name);
    for (const core::TransferRow& row : rows.rows) {
        if (core::native_path(core::path_file_name(row.source)) == wanted) return row.id;
    }
    const std::string loose = loose_key(name);
    std::optional<std::uint64_t> only;
    for (const core::TransferRow& row : rows.rows) {
        if (loose_key(core::path_file_name(row.source)) != loose) continue;
        if (only) return std::nullopt;
        only = row.id;
    }
    return only;
}

std::string transfer_not_queued_text(std::string_view name) {
    return fmt::format("대기열에 {}이(가) 없습니다", name);
}

} // namespace vorna::ui

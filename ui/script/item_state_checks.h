// The item-state conditions of an "expect" step: the Quick Look content,
// the File Shelf, a folder's colour label, permission bits, a link's
// target, the hidden mark, a listed item's cloud status and a listed
// folder's measured size. They are checked in that fixed order, and the
// first that fails ends the step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_item_state(const CheckInput& in, CheckDetails& details);

// The first item of the focused pane's listing named exactly so.
std::optional<core::Entry> find_entry_by_name(const ExplorerView& view, std::string_view name);

// The folder's size once its count has ended, whole or cut at its limits;
// none before: a count still running has measured nothing yet.
const FolderSize* measured_folder_size(const ExplorerView& view, const core::Entry& entry);

// "목록에 {name}이(가) 없습니다".
std::string not_in_list_text(std::string_view name);

// The item's cloud status name: "none", "reading", "unknown",
// "downloading", "local" or "offline".
std::string script_cloud_status_name(const ExplorerView& view, const kelv::App& app, const std::string& path);

} // namespace vorna::ui

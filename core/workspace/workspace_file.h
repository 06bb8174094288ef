// workspace.json: the panes, tabs and histories of a window, written after
// every change of them and never read back. Places on remote shares are
// left out; a workspace with nothing left deletes the file instead.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/store/store_error.h"
#include "core/workspace/remote_place_check.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

inline constexpr std::string_view workspace_save_failed_text = "작업공간을 저장하지 못함: ";

// The record to store: every Folder place on a remote share left out of the
// histories, tabs and panes left empty dropped, indexes moved to the last
// kept entry at or before the old one, the layout fitted to what remains.
// None when no pane remains.
std::optional<ExplorerWorkspace> workspace_for_file(const ExplorerWorkspace& workspace,
                                                    const RemotePlaceCheck& on_remote_place);

// Writes the record through the atomic store writer; no lock is taken.
std::expected<void, StoreError> write_workspace_file(const ExplorerWorkspace& workspace,
                                                     const std::filesystem::path& path);

// The window's save, under the store's lock: writes
// <data folder>/explorer/workspace.json, or deletes it when nothing can be stored. Without a data folder nothing happens. A
// failure is also reported on one line of standard error.
std::expected<void, StoreError> save_workspace_file(const ExplorerWorkspace& workspace,
                                                    const std::optional<std::filesystem::path>& data_folder,
                                                    const RemotePlaceCheck& on_remote_place);

} // namespace vorna::core

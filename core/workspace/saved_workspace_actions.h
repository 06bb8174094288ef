// What an explorer view does with the saved workspaces: keep the current
// arrangement under a name, delete one, and take the list its menus and the
// open action work from. Changes run as one locked cycle on the store file;
// without a data folder they change only the view's own copy of the store.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/store_error.h"
#include "core/text/ui_language.h"
#include "core/workspace/remote_place_check.h"
#include "core/workspace/saved_workspaces.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

// The confirm action of the workspace-name dialog. On success the view's
// copy becomes the store as saved and the dialog closes; otherwise the text
// to show in the dialog, which stays open: a blank name, nothing left to
// save once places on remote shares are left out, or the failed cycle (the
// file is then left as it was).
std::expected<void, std::string> save_workspace_under_name(UiLanguage language, std::string_view name,
                                                           const ExplorerWorkspace& workspace,
                                                           const std::optional<std::filesystem::path>& data_folder,
                                                           const RemotePlaceCheck& on_remote_place,
                                                           SavedWorkspaces& view_copy);

// Deletes the entry with the id; an id no longer in the file writes the file
// back unchanged. A failure leaves the view's copy as it was; its text is
// the detail of a message sheet titled `delete_workspace_failed_title`.
std::expected<void, StoreError> delete_saved_workspace(std::uint64_t id,
                                                       const std::optional<std::filesystem::path>& data_folder,
                                                       SavedWorkspaces& view_copy);
std::string_view delete_workspace_failed_title(UiLanguage language);

// The list for the menus and for opening: the file read anew (no lock), or
// the view's copy when there is no data folder or the file cannot be read.
SavedWorkspaces current_saved_workspaces(const std::optional<std::filesystem::path>& data_folder,
                                         const SavedWorkspaces& view_copy);

// The first entry with the id; none when it is gone (opening then does nothing).
std::optional<SavedWorkspace> find_saved_workspace(const SavedWorkspaces& store, std::uint64_t id);

} // namespace vorna::core

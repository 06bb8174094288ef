// The road from a user action to the window's reducer: `ExplorerView::dispatch`
// brings the window's clipboard in line with the system's before a paste,
// then runs the reducer and carries out its effects.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// A paste after the system clipboard was read (or given up on); `present`
// holds the read paths that still lead somewhere, looked at off the window thread.
void finish_paste(ExplorerView& view, core::ScreenCommand command,
                  std::optional<std::expected<core::FileClipboardContent, core::FileClipboardError>> read,
                  const std::vector<std::string>& present, ExplorerView::Cx& cx);
void run_reducer(ExplorerView& view, core::ScreenCommand command, ExplorerView::Cx& cx);

// Whether a paste would find items: whether the clipboard offers a file
// list, where the desktop names what it offers (a paste reads the system's
// clipboard), else whether the window's own clipboard holds items.
bool paste_finds_items(const ExplorerView& view, kelv::App& app);

// Runs `change` on every window of the hub but `except` (a view id), after the
// update under way: no window is changed from within another's.
void update_other_windows(kelv::App& app, SharedHub& hub, std::optional<std::uint64_t> except,
                          std::function<void(ExplorerView&, ExplorerView::Cx&)> change);

// What a file operation changed, every window of the hub but `except` (a view
// id) lists again where it shows those folders, after the update under way:
// no window is changed from within another's. For an operation whose own
// window reloads with its end, or that has no window left (closed before the
// operation ended).
void tell_windows_folders_changed(kelv::App& app, SharedHub& hub, std::vector<std::string> folders,
                                  std::optional<std::uint64_t> except);

} // namespace vorna::ui

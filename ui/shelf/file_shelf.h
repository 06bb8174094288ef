// The File Shelf sheet's side of the window: its checked rows, what it shows
// of each item, and the changes it makes to shelf.json (file_shelf.cpp).
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "kelv/app/app.h"
#include "kelv/layout/element_tree.h"

namespace vorna::ui {

struct ExplorerView;
using ShelfCx = kelv::Context<ExplorerView>;

struct FileShelfState {
    std::set<std::string> shelf_selection; // checked rows of the sheet
    // What the sheet shows of each shelf item, read when the shelf changes
    // rather than on every frame.
    std::map<std::string, core::Entry> shelf_entries;
};

// Reads, changes and writes shelf.json under its lock and keeps what was
// written; without a data folder, or when the file cannot be written,
// the change stays in this window.
void change_shelf(ExplorerView& view, const std::function<void(std::vector<std::string>&)>& change);
std::optional<std::string> shelf_destination(const ExplorerView& view);
void toggle_shelf_selection(ExplorerView& view, const std::string& path, ShelfCx& cx);
void remove_shelf_selection(ExplorerView& view, ShelfCx& cx);
bool shelf_transfer_selected(ExplorerView& view, bool move, ShelfCx& cx);
kelv::AnyElement render_file_shelf(ExplorerView& view, const kelv::ScrollHandle& list_scroll, ShelfCx& cx);

} // namespace vorna::ui

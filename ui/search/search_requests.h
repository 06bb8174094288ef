// The window's side of its search: it makes the child, turns the field's
// text, the mode, the kinds and the reach into starts, and carries out what
// the child asks (open, reveal, close, a filter removed, the reach, changed
// index exclusions).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "ui/explorer/explorer_view.h"
#include "ui/search/search_view.h"

namespace vorna::ui {

kelv::Entity<SearchView> make_search_view(ExplorerView& view, ExplorerView::Cx& cx);
void on_search_request(ExplorerView& view, const SearchViewRequest& request, ExplorerView::Cx& cx);
// The field's new text: the query of the focused pane's place.
void set_search_query(ExplorerView& view, std::string text, ExplorerView::Cx& cx);
void select_search_option(ExplorerView& view, std::string_view key, ExplorerView::Cx& cx);
// The shown search runs again when the index settings' exclusion rules
// differ from those it was started with, or ends where there is nothing
// to search; whether it started again.
bool resync_search_scope(ExplorerView& view, ExplorerView::Cx& cx);
// What a search of the folder is started with now (the index settings
// are read again first).
SearchStart search_start(ExplorerView& view, std::string folder, kelv::App& app);
// Starts the current text again in the focused folder; nothing without text or folder.
void rerun_search(ExplorerView& view, ExplorerView::Cx& cx);
// Ends the search and empties the field.
void close_search(ExplorerView& view, ExplorerView::Cx& cx);
// A folder is shown in the pane; a file opens, a document hit at its page.
void open_search_hit(ExplorerView& view, const core::Entry& entry, ExplorerView::Cx& cx);
// A search of the focused folder is open.
bool search_shown(const ExplorerView& view, const kelv::App& app);
// Visits the items of the hits selected in the shown search, in display
// order; false, visiting none, when no search is shown.
bool visit_selected_search_entries(const ExplorerView& view, const kelv::App& app,
                                   const std::function<void(const core::Entry&)>& visit);
// The same items, copied; none without a search.
std::vector<core::Entry> selected_search_entries(const ExplorerView& view, const kelv::App& app);
// The arrows move the selection among the hits (Shift extends it) and
// Enter opens the first selected one; whether the key was the search's.
bool search_key(ExplorerView& view, const kelv::Keystroke& keystroke, ExplorerView::Cx& cx);
// The open search's hits as rows, after taking what the worker sent; none without a search.
std::optional<SearchHitRows> search_hit_rows(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui

// The search field's side of the search: which folder its text was typed
// for, the text waiting to be put into it, and when the field has fallen out
// of step with the focused pane. In a place that is no folder the text
// filters the focused tab's listing instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::ui {

struct SearchState {
    bool running = false; // a search runs (a stopped one does not)
    std::string query;
    std::uint64_t generation = 0; // bumped by every new query and every reset
    std::optional<std::string> scope_folder;       // the folder the text was typed in
    std::optional<std::string> pending_field_text; // to be put into the field at the next refresh
    bool reach_all = false; // a content search reaches every indexed folder, not only this one

    // No search, no text, no folder; the field is emptied at the next refresh.
    void reset();
};

struct SearchFieldSituation {
    bool field_exists = false;
    bool placeholder_changed = false;
    std::optional<std::string_view> pane_folder; // none for Recents, Shared, Trash and tags
    bool startup_prompts_done = false;
};

// Whether the field must be refreshed before it matches the pane: it is
// missing, its placeholder changed, text waits for it, the start-up prompts
// are due, or its text was typed for another place.
bool search_field_out_of_step(const SearchFieldSituation& situation, const SearchState& state);

// Whether switching the pane to `pane_folder` ends the search: its text was
// typed for another folder, or for no folder at all and nothing runs.
bool search_leaves_scope(std::optional<std::string_view> pane_folder, const SearchState& state);

} // namespace vorna::ui

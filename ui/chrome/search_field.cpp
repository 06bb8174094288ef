#include "ui/chrome/search_field.h"

namespace vorna::ui {

void SearchState::reset() {
    running = false;
    query.clear();
    scope_folder.reset();
    ++generation;
    pending_field_text = std::string();
}

bool search_field_out_of_step(const SearchFieldSituation& situation, const SearchState& state) {
    if (!situation.field_exists || situation.placeholder_changed) return true;
    if (state.pending_field_text || !situation.startup_prompts_done) return true;
    if (!state.scope_folder) return false;
    return !situation.pane_folder || *state.scope_folder != *situation.pane_folder;
}

bool search_leaves_scope(std::optional<std::string_view> pane_folder, const SearchState& state) {
    if (state.scope_folder) return !pane_folder || *state.scope_folder != *pane_folder;
    return !pane_folder && !state.query.empty() && !state.running;
}

} // namespace vorna::ui

// The tag editor's model and its changes: the tags all or some of the edited
// items carry, the used names to offer (hidden ones left out, colours always
// offered), and tags added, removed or forgotten. A tag that at least one item
// received becomes the newest used tag and is no longer hidden.
#include <algorithm>

#include "core/path/path.h"
#include "core/stores/tag_editing.h"
#include "core/stores/tag_lists.h"
#include "core/stores/tag_names.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/tags_sheet.h"

namespace vorna::ui {

namespace {

// First occurrence kept.
std::vector<std::string> unique_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> unique;
    for (const std::string& path : paths) {
        if (std::find(unique.begin(), unique.end(), path) == unique.end()) unique.push_back(path);
    }
    return unique;
}

} // namespace

void open_tag_editor(ExplorerView& view, ExplorerView::Cx& cx) {
    open_tag_editor_for(view, view.screen.active_tab_snapshot(), cx);
}

void open_tag_editor_for(ExplorerView& view, std::vector<std::string> paths, TagCx& cx) {
    if (paths.empty()) return;
    *view.tag_editor = TagEditor{};
    load_tag_editor(view, paths);
    open_sheet(view, Sheet{sheet::Tags{std::move(paths)}}, cx);
}

void load_tag_editor(ExplorerView& view, const std::vector<std::string>& paths) {
    if (!view.services.tags) return;
    const std::vector<std::string> items = unique_paths(paths);
    core::TagTally tally = core::tags_of_selection(*view.services.tags, items);
    view.tag_editor->on_all = std::move(tally.on_all);
    view.tag_editor->on_some = std::move(tally.on_some);
    const std::vector<std::string> hidden = core::load_tag_list(core::hidden_tags_path(view.services.data_folder));
    const std::vector<std::string> used = core::load_tag_list(core::used_tags_path(view.services.data_folder));
    view.tag_editor->offered.clear();
    for (std::string& name : core::tag_suggestions(*view.services.tags, used)) {
        const bool is_hidden = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return core::same_tag(h, name); });
        if (core::parse_color_label(name) || !is_hidden) view.tag_editor->offered.push_back(std::move(name));
    }
}

bool change_tags(ExplorerView& view, const std::vector<std::string>& paths, std::span<const std::string> add,
                 std::span<const std::string> remove) {
    if (!view.services.tags) return false;
    const std::vector<std::string> items = unique_paths(paths);
    view.tag_editor->failures.clear();
    for (core::TagFailure& failure : core::apply_tag_changes(*view.services.tags, items, add, remove)) {
        view.tag_editor->failures.push_back(
            {std::string(core::path_file_name(failure.path)), std::move(failure.message)});
    }
    return view.tag_editor->failures.empty();
}

void remove_tag(ExplorerView& view, const std::vector<std::string>& paths, const std::string& tag,
                ExplorerView::Cx& cx) {
    const std::string removed[] = {tag};
    change_tags(view, paths, {}, removed);
    load_tag_editor(view, paths);
    cx.notify();
}

bool apply_tags(ExplorerView& view, const std::vector<std::string>& paths, std::string_view typed,
                ExplorerView::Cx& cx) {
    const std::string tag = core::clean_tag_name(typed);
    if (tag.empty() || !view.services.tags) return false;
    const std::string added[] = {tag};
    const bool all_changed = change_tags(view, paths, added, {});
    if (view.tag_editor->failures.size() < unique_paths(paths).size()) {
        core::record_used_tag(view.services.data_folder, tag);
        view.recent_custom_tags =
            core::recent_custom_tags(core::load_tag_list(core::used_tags_path(view.services.data_folder)));
    }
    // Once, after the used list is written, so the offered names read it.
    load_tag_editor(view, paths);
    cx.notify();
    return all_changed;
}

void forget_tag(ExplorerView& view, const std::string& name, const std::vector<std::string>& paths,
                ExplorerView::Cx& cx) {
    core::forget_tag(view.services.data_folder, name);
    view.recent_custom_tags =
        core::recent_custom_tags(core::load_tag_list(core::used_tags_path(view.services.data_folder)));
    load_tag_editor(view, paths);
    cx.notify();
}

void add_tag_from_input(ExplorerView& view, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    const std::string typed = core::clean_tag_name(input_text(view.sheets->sheet_inputs[0]));
    if (!typed.empty() && apply_tags(view, paths, typed, cx) && view.sheets->sheet_inputs[0])
        view.sheets->sheet_inputs[0]->set_text("");
    // The editor stays open after an add, also after one that changed nothing.
    view.sheet = Sheet{sheet::Tags{std::move(paths)}};
    cx.notify();
}

void finish_tags_editor(ExplorerView& view, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    const std::string typed = core::clean_tag_name(input_text(view.sheets->sheet_inputs[0]));
    if (!typed.empty() && !apply_tags(view, paths, typed, cx)) {
        // Kept open so that the note of the items that failed shows.
        view.sheet = Sheet{sheet::Tags{std::move(paths)}};
        cx.notify();
        return;
    }
    close_sheet(view, cx);
}

void add_suggested_tag(ExplorerView& view, const std::vector<std::string>& paths, const std::string& tag,
                       ExplorerView::Cx& cx) {
    const std::vector<std::string> items = paths; // the caller's copy may go with the sheet
    apply_tags(view, items, tag, cx);
    close_sheet(view, cx);
    // The listing shows the new tag, keeping its selection.
    view.dispatch({core::ScreenCommand::Refresh{}}, cx);
}

} // namespace vorna::ui

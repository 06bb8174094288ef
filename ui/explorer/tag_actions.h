// The Tags sheet's model and the edits it makes to the items' tags
// (tag_actions.cpp). Main thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv/app/app.h"

namespace vorna::ui {

struct ExplorerView;
using TagCx = kelv::Context<ExplorerView>;

// What the Tags sheet shows of the items it edits.
struct TagEditor {
    std::vector<std::string> on_all;                           // carried by every item
    std::vector<std::string> on_some;                          // carried by some, not all
    std::vector<std::string> offered;                          // used names to add, hidden ones left out
    std::vector<std::pair<std::string, std::string>> failures; // item name, reason: the last change's
};

// Opens the Tags sheet for the selection with a fresh model; nothing
// without a selection.
void open_tag_editor(ExplorerView& view, TagCx& cx);
// The same for these items (the selected hits of a search).
void open_tag_editor_for(ExplorerView& view, std::vector<std::string> paths, TagCx& cx);
void load_tag_editor(ExplorerView& view, const std::vector<std::string>& paths);
// Adds and removes the tags on every item and keeps the failures (the
// caller reloads the model once it has written what it records); true
// when nothing failed.
bool change_tags(ExplorerView& view, const std::vector<std::string>& paths, std::span<const std::string> add,
                 std::span<const std::string> remove);
void remove_tag(ExplorerView& view, const std::vector<std::string>& paths, const std::string& tag, TagCx& cx);
// Gives the cleaned typed tag to the items; true when none failed.
bool apply_tags(ExplorerView& view, const std::vector<std::string>& paths, std::string_view typed, TagCx& cx);
// The name is no longer offered until it is used again.
void forget_tag(ExplorerView& view, const std::string& name, const std::vector<std::string>& paths, TagCx& cx);
// The typed tag is added; the editor stays open.
void add_tag_from_input(ExplorerView& view, std::vector<std::string> paths, TagCx& cx);
// The typed tag is added first; the editor closes unless that add failed.
void finish_tags_editor(ExplorerView& view, std::vector<std::string> paths, TagCx& cx);
// A suggested tag given to the paths; the sheet that offered it closes.
void add_suggested_tag(ExplorerView& view, const std::vector<std::string>& paths, const std::string& tag, TagCx& cx);

} // namespace vorna::ui

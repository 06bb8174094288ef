// The answer of a question about one file's content: the similar files, each
// of which shows that file in its folder, and suggested tags, each of which
// adds the tag to the files the question was about. The code that asks fills
// every field; empty lists and absent lines are valid in every combination.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kelv/layout/element_tree.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct SimilarItem {
    std::string path;   // where the item is
    std::string name;   // first line, and the row's label
    std::string detail; // second line, filled in by the caller
};

struct SimilarFiles {
    std::string title;
    std::vector<SimilarItem> items;
    std::vector<std::string> tags;       // names given by a click
    std::vector<std::string> tag_labels; // shown for the tag of the same index; may be shorter
    std::vector<std::string> targets;    // the files the answer is about
    std::optional<std::string> message;
    std::optional<std::string> note; // above the items
    kelv::ScrollHandle list_scroll;

    static constexpr std::string_view name = "similar-files";
    static constexpr bool enter_confirms = true;
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet

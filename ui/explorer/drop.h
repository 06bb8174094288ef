// Items dropped on a folder: rows dragged inside the program, or files
// dragged in from another program. The drop is planned at once, off the
// window's thread (core/transfers/drop_plan.h), and at most two transfers
// start, the moves first, then the copies.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/transfer/work_folder.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "kelv/paint/color.h"

namespace vorna::ui {

struct ExplorerView;

// The payload of rows dragged inside the program. A listing's row carries
// the row alone until its drag starts; then, when the row is selected, the
// listing's whole selection as it stands at that moment
// (`take_dragged_selection`). Every visible row has a payload in every frame,
// and most are never dragged: none of them lists the selection before that.
struct DraggedItems {
    DraggedItems(std::vector<std::string> list) : listed(std::make_shared<Listed>(Listed{std::move(list), {}})) {}
    // The row at `path` of the listing of tab `tab`.
    static DraggedItems listing_row(std::uint64_t tab, std::string path) {
        DraggedItems items({std::move(path)});
        items.listed->waiting_tab = tab;
        return items;
    }
    const std::vector<std::string>& paths() const { return listed->paths; }
    // A listing row's tab while its selection is still to be taken.
    std::optional<std::uint64_t> waiting_tab() const { return listed->waiting_tab; }
    // Settles a listing row's payload once: the selection taken, or the row
    // alone when `selection` is empty. Copies share what it settles to.
    void settle(std::vector<std::string> selection) const {
        if (!listed->waiting_tab) return;
        listed->waiting_tab.reset();
        if (!selection.empty()) listed->paths = std::move(selection);
    }

  private:
    struct Listed {
        std::vector<std::string> paths;
        std::optional<std::uint64_t> waiting_tab;
    };
    std::shared_ptr<Listed> listed;
};

// Starts the drop of the paths into the destination folder.
void drop_paths(ExplorerView& view, const std::vector<std::string>& paths, const std::string& destination,
                bool from_other_app, bool control_held, kelv::Context<ExplorerView>& cx);

// A drop numbers a taken name the way transfers do: "name (n).ext".
using core::numbered_name;

// Paths dropped from another program as the program's texts: bytes that are
// not UTF-8 become U+FFFD (such an item then fails as not found, with a
// message, rather than reaching the file operations as invalid text).
std::vector<std::string> dropped_path_texts(const std::vector<std::filesystem::path>& dropped);

// Makes the element a drop target for the folder: highlighted while items or
// outside files are dragged over it; a drop hands the paths to the view's
// `drop_paths` (outside files are always copied) and goes no further.
kelv::Div attach_drop_target(kelv::Div element, kelv::WeakEntity<ExplorerView> view, std::string folder,
                             kelv::Hsla highlight);
// The same target handing the drop to `on_drop`: the paths as the program's
// texts, whether they came from another program, whether Control was held.
using DropHandler = std::function<void(const std::vector<std::string>& paths, bool from_other_app, bool control_held,
                                       kelv::App& app)>;
kelv::Div attach_drop_target(kelv::Div element, kelv::Hsla highlight, DropHandler on_drop);

} // namespace vorna::ui

// Items dropped on a folder: rows dragged inside the program, or files
// dragged in from another program. The drop is planned at once, off the
// window's thread (core/transfers/drop_plan.h), and at most two transfers
// start, the moves first, then the copies.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/transfer/work_folder.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "kelv/paint/color.h"

namespace vorna::ui {

struct ExplorerView;

// The payload of rows dragged inside the program. The list is shared: every
// selected row of a frame carries the same selection without a copy.
struct DraggedItems {
    DraggedItems(std::vector<std::string> list)
        : shared(std::make_shared<const std::vector<std::string>>(std::move(list))) {}
    explicit DraggedItems(std::shared_ptr<const std::vector<std::string>> list) : shared(std::move(list)) {}
    const std::vector<std::string>& paths() const { return *shared; }

    std::shared_ptr<const std::vector<std::string>> shared;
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

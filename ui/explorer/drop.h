// Items dropped on a folder: rows dragged inside the program, or files
// dragged in from another program. The drop is planned at once (no question
// is asked): items that would go into themselves or are already there are
// left out, names that are taken get a number, and at most two transfers
// start, the moves first, then the copies.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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

// What is in a drop's destination folder as the drop is planned. A listing
// read once answers for every name of the drop; where it cannot answer (the
// folder ignores letter case, holds too many entries for the size of the
// drop, or cannot be read) each name is read on disk. A name taken after
// this is met by the transfer, which never replaces an item.
class DestinationNames {
public:
    DestinationNames(std::string folder, std::size_t dropped_items);
    const std::string& folder() const { return folder_; }
    // Whether something is there by that name (a link counts as itself,
    // dangling or not).
    bool on_disk(std::string_view name) const;

private:
    std::string folder_;
    std::optional<std::unordered_set<std::string>> listed_;
};

// Whether a name is taken in the destination: something is there (so a drop
// never plans an item over an existing entry), or an earlier item of the same
// drop was given that destination (compared by path key).
bool target_name_taken(const DestinationNames& destination, std::string_view name,
                       const std::unordered_set<std::string>& planned_keys);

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

} // namespace vorna::ui

#include "ui/explorer/drop.h"

#include <sys/stat.h>

#include "base/utf8.h"
#include "core/path/path.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace {

// The device of the item, or of its nearest existing ancestor; none when
// nothing on the way can be read.
std::optional<dev_t> device_of(std::string path) {
    while (true) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return info.st_dev;
        std::optional<std::string> parent = core::path_parent(path);
        if (!parent || *parent == path) return std::nullopt;
        path = std::move(*parent);
    }
}

} // namespace

bool target_name_taken(std::string_view destination, std::string_view name,
                       const std::unordered_set<std::string>& planned_keys) {
    const std::string target = core::join_path(destination, name);
    // The drop's own names first: a name given to an earlier item costs no
    // status read.
    if (planned_keys.contains(core::path_key(target))) return true;
    struct stat info {};
    return ::lstat(target.c_str(), &info) == 0;
}

void ExplorerView::drop_paths(const std::vector<std::string>& paths, const std::string& destination,
                              bool from_other_app, bool control_held, Cx& cx) {
    const bool copy_all = from_other_app || control_held;
    const std::optional<dev_t> destination_device = copy_all ? std::nullopt : device_of(destination);
    const std::string destination_key = core::path_key(destination);

    core::FileOperation moves{.kind = core::OperationKind::Move, .destination = destination};
    core::FileOperation copies{.kind = core::OperationKind::Copy, .destination = destination};
    std::unordered_set<std::string> planned_keys;
    planned_keys.reserve(paths.size());
    for (const std::string& path : paths) {
        if (core::path_key_within(destination, path)) continue; // into itself
        bool copy = copy_all;
        if (!copy) {
            // Only a move within one known device is safe to plan; when either
            // device cannot be read the item is copied, so a failed probe can
            // never cost the user the original.
            const std::optional<dev_t> source_device = device_of(path);
            copy = !source_device || !destination_device || *source_device != *destination_device;
        }
        if (!copy) {
            const std::optional<std::string> parent = core::path_parent(path);
            if (parent && core::path_key(*parent) == destination_key) continue; // already there
        }
        const std::string_view name = core::path_file_name(path);
        std::string chosen(name);
        for (unsigned n = 2; target_name_taken(destination, chosen, planned_keys); ++n) chosen = numbered_name(name, n);
        planned_keys.insert(core::path_key(core::join_path(destination, chosen)));
        core::FileOperation& operation = copy ? copies : moves;
        operation.items.push_back(path);
        operation.names.push_back(std::move(chosen));
    }
    if (!moves.items.empty()) run_file_operation(std::move(moves), cx);
    if (!copies.items.empty()) run_file_operation(std::move(copies), cx);
    cx.notify();
}

std::vector<std::string> dropped_path_texts(const std::vector<std::filesystem::path>& dropped) {
    std::vector<std::string> paths;
    paths.reserve(dropped.size());
    for (const std::filesystem::path& path : dropped) paths.push_back(base::utf8_lossy(path.native()));
    return paths;
}

kelv::Div attach_drop_target(kelv::Div element, kelv::WeakEntity<ExplorerView> view, std::string folder,
                             kelv::Hsla highlight) {
    auto lit = [highlight](kelv::Style& style) { style.background = highlight; };
    return std::move(element)
        .drag_over<DraggedItems>(lit)
        .drag_over_paths(lit)
        .on_drop<DraggedItems>([view, folder](const DraggedItems& items, kelv::Window& window, kelv::App& app) {
            view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                v.drop_paths(items.paths(), folder, false, window.modifiers().control, cx);
            });
            window.stop_propagation();
        })
        .on_drop_paths([view, folder](const std::vector<std::filesystem::path>& dropped, kelv::Window& window,
                                      kelv::App& app) {
            const std::vector<std::string> paths = dropped_path_texts(dropped);
            view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                v.drop_paths(paths, folder, true, window.modifiers().control, cx);
            });
            window.stop_propagation();
        });
}

} // namespace vorna::ui

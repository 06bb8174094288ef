#include "ui/explorer/drop.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_set>

#include "base/utf8.h"
#include "core/fs/exact_names.h"
#include "core/path/path.h"
#include "core/transfers/transfer_rows.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace {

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

DestinationNames::DestinationNames(std::string folder, std::size_t dropped_items)
    : folder_(std::move(folder)),
      // Reading an entry of a listing costs a small part of a status read, so
      // the listing pays off up to many entries per dropped item.
      listed_(core::read_exact_names(folder_, 16 * dropped_items + 64)) {}

bool DestinationNames::on_disk(std::string_view name) const {
    // A listing holds no "." or "..", and an empty name stands for the folder.
    const bool listable = !name.empty() && name != "." && name != "..";
    if (listed_ && listable) return listed_->contains(std::string(name));
    struct stat info {};
    return ::lstat(core::join_path(folder_, name).c_str(), &info) == 0;
}

// Whether a name is taken in the destination: something is there (so a drop
// never plans an item over an existing entry), or an earlier item of the same
// drop was given that destination (compared by path key).
bool target_name_taken(const DestinationNames& destination, std::string_view name,
                       const std::unordered_set<std::string>& planned_keys) {
    return planned_keys.contains(core::path_key(core::join_path(destination.folder(), name))) ||
           destination.on_disk(name);
}

} // namespace

void ExplorerView::drop_paths(const std::vector<std::string>& paths, const std::string& destination,
                              bool from_other_app, bool control_held, Cx& cx) {
    const bool copy_all = from_other_app || control_held;
    const std::optional<dev_t> destination_device = copy_all ? std::nullopt : device_of(destination);
    const std::string destination_key = core::path_key(destination);
    const DestinationNames existing(destination, paths.size());

    core::FileOperation moves{.kind = core::OperationKind::Move, .destination = destination};
    core::FileOperation copies{.kind = core::OperationKind::Copy, .destination = destination};
    std::unordered_set<std::string> planned_keys;
    planned_keys.reserve(paths.size());
    // Each item's status, read once (a folder's items through that folder): it
    // tells the device and goes on to the transfer queue, which would otherwise
    // read it again.
    std::vector<core::FsResult<core::LocalFileSystem::FingerprintAndIdentity>> reads;
    if (!copy_all) {
        std::vector<std::string> sources;
        sources.reserve(paths.size());
        for (const std::string& path : paths) sources.push_back(core::queued_source_path(path));
        reads = hub->fs->fingerprints_and_identities(sources);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (core::path_key_within(destination, path)) continue; // into itself
        bool copy = copy_all;
        std::optional<core::PlannedStatus> status;
        if (!copy) {
            const auto& read = reads[i];
            status = read ? core::PlannedStatus{read->fingerprint, read->identity} : core::PlannedStatus{};
            // Only a move within one known device is safe to plan; when either
            // device cannot be read the item is copied, so a failed probe can
            // never cost the user the original. A link's device is that of
            // what it leads to.
            const std::optional<dev_t> source_device = read && read->device && !read->is_link
                                                           ? std::optional<dev_t>(*read->device)
                                                           : device_of(path);
            copy = !source_device || !destination_device || *source_device != *destination_device;
        }
        if (!copy) {
            const std::optional<std::string> parent = core::path_parent(path);
            if (parent && core::path_key(*parent) == destination_key) continue; // already there
        }
        const std::string_view name = core::path_file_name(path);
        std::string chosen(name);
        for (unsigned n = 2; target_name_taken(existing, chosen, planned_keys); ++n) chosen = numbered_name(name, n);
        planned_keys.insert(core::path_key(core::join_path(destination, chosen)));
        core::FileOperation& operation = copy ? copies : moves;
        operation.items.push_back(path);
        operation.names.push_back(std::move(chosen));
        if (status) operation.statuses.push_back(std::move(*status));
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

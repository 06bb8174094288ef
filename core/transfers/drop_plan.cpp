#include "core/transfers/drop_plan.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "core/fs/exact_names.h"
#include "core/path/path.h"
#include "core/transfer/work_folder.h"
#include "core/transfers/transfer_rows.h"

namespace vorna::core {

namespace {

// What is in a drop's destination folder as the drop is planned. A listing
// read once answers for every name of the drop; where it cannot answer (the
// folder ignores letter case, holds too many entries for the size of the
// drop, or cannot be read) each name is read on disk. A name taken after
// this is met by the transfer, which never replaces an item.
class DestinationNames {
  public:
    DestinationNames(const LocalFileSystem& fs, std::string folder, std::size_t dropped_items)
        : fs_(fs), folder_(std::move(folder)),
          // Reading an entry of a listing costs a small part of a status read, so
          // the listing pays off up to many entries per dropped item.
          listed_(read_exact_names(folder_, 16 * dropped_items + 64)) {}
    const std::string& folder() const { return folder_; }
    // Whether something is there by that name (a link counts as itself,
    // dangling or not).
    bool on_disk(std::string_view name) const {
        // A listing holds no "." or "..", and an empty name stands for the folder.
        const bool listable = !name.empty() && name != "." && name != "..";
        if (listed_ && listable) return listed_->contains(std::string(name));
        return fs_.exists(join_path(folder_, name));
    }

  private:
    const LocalFileSystem& fs_;
    std::string folder_;
    std::optional<std::unordered_set<std::string>> listed_;
};

// The device of an identity ("device:inode").
std::optional<std::uint64_t> identity_device(std::string_view identity) {
    std::uint64_t device = 0;
    const auto [end, error] = std::from_chars(identity.data(), identity.data() + identity.size(), device);
    if (error != std::errc{} || end == identity.data() + identity.size() || *end != ':') return std::nullopt;
    return device;
}

// The device of what the path leads to, or of its nearest existing ancestor;
// none when nothing on the way can be read.
std::optional<std::uint64_t> device_of(const LocalFileSystem& fs, std::string path) {
    while (true) {
        if (FsResult<std::string> real = fs.canonicalize(path)) {
            if (FsResult<std::string> identity = fs.identity(*real)) return identity_device(*identity);
        }
        std::optional<std::string> parent = path_parent(path);
        if (!parent || *parent == path) return std::nullopt;
        path = std::move(*parent);
    }
}

// Whether a name is taken in the destination: something is there (so a drop
// never plans an item over an existing entry), or an earlier item of the same
// drop was given that destination (compared by path key).
bool target_name_taken(const DestinationNames& destination, std::string_view name,
                       const std::unordered_set<std::string>& planned_keys) {
    return planned_keys.contains(path_key(join_path(destination.folder(), name))) || destination.on_disk(name);
}

} // namespace

DropPlan plan_drop(const LocalFileSystem& fs, std::span<const std::string> paths, const std::string& destination,
                   bool copy_all) {
    const std::optional<std::uint64_t> destination_device = copy_all ? std::nullopt : device_of(fs, destination);
    const std::string destination_key = path_key(destination);
    const DestinationNames existing(fs, destination, paths.size());

    DropPlan plan{.moves = {.kind = OperationKind::Move, .destination = destination},
                  .copies = {.kind = OperationKind::Copy, .destination = destination}};
    std::unordered_set<std::string> planned_keys;
    planned_keys.reserve(paths.size());
    // Each item's status, read once (a folder's items through that folder): it
    // tells the device and goes on to the transfer queue, which would otherwise
    // read it again.
    std::vector<FsResult<LocalFileSystem::FingerprintAndIdentity>> reads;
    if (!copy_all) {
        std::vector<std::string> sources;
        sources.reserve(paths.size());
        for (const std::string& path : paths)
            sources.push_back(queued_source_path(path));
        reads = fs.fingerprints_and_identities(sources);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (path_key_within(destination, path)) continue; // into itself
        bool copy = copy_all;
        std::optional<PlannedStatus> status;
        if (!copy) {
            const auto& read = reads[i];
            status = read ? PlannedStatus{read->fingerprint, read->identity} : PlannedStatus{};
            // Only a move within one known device is safe to plan; when either
            // device cannot be read the item is copied, so a failed probe can
            // never cost the user the original. A link's device is that of
            // what it leads to.
            const std::optional<std::uint64_t> source_device = read && read->device && !read->is_link
                                                                   ? std::optional<std::uint64_t>(*read->device)
                                                                   : device_of(fs, path);
            copy = !source_device || !destination_device || *source_device != *destination_device;
        }
        if (!copy) {
            const std::optional<std::string> parent = path_parent(path);
            if (parent && path_key(*parent) == destination_key) continue; // already there
        }
        const std::string_view name = path_file_name(path);
        std::string chosen(name);
        for (unsigned n = 2; target_name_taken(existing, chosen, planned_keys); ++n)
            chosen = numbered_name(name, n);
        planned_keys.insert(path_key(join_path(destination, chosen)));
        FileOperation& operation = copy ? plan.copies : plan.moves;
        operation.items.push_back(path);
        operation.names.push_back(std::move(chosen));
        if (status) operation.statuses.push_back(std::move(*status));
    }
    return plan;
}

std::vector<std::string> originals_without_trash(const LocalFileSystem& fs, const PlatformTrash& trash,
                                                 std::span<const std::string> items, const std::string& destination) {
    std::vector<std::string> found;
    std::optional<std::optional<std::uint64_t>> destination_device; // read once, when first needed
    for (const std::string& item : items) {
        if (trash.serves(item)) continue;
        if (!destination_device) destination_device = device_of(fs, destination);
        auto read = fs.fingerprint_and_identity(item);
        std::optional<std::uint64_t> device;
        if (read && read->device) device = read->device;
        else if (read && read->identity) device = identity_device(*read->identity);
        if (device && *destination_device && *device == **destination_device) continue;
        found.push_back(item);
    }
    return found;
}

} // namespace vorna::core

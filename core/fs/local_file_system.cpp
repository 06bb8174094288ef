#include "core/fs/local_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/unique_fd.h"
#include "core/fs/c_path.h"
#include "core/fs/copy_tree.h"
#include "core/fs/desktop_bridge.h"
#include "core/fs/outside_roots.h"
#include "core/fs/read_dir.h"
#include "core/fs/rename.h"
#include "core/fs/tree_compare.h"
#include "core/fs/work_folder.h"
#include "core/fs/xattrs.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

// How an item's identity is written: device and inode. The reads at planning
// and at running compare it, so it is written in this one place.
std::string identity_text(const EntryMetadata& m) { return identity_text(FileIdentity{m.device, m.inode}); }

} // namespace

FsResult<EntryMetadata> DiskFileSystem::link_status(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    return os_->stat_at(AT_FDCWD, *c);
}

FsResult<FsItemKind> DiskFileSystem::item_kind(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->kind;
}

bool DiskFileSystem::exists(std::string_view path) const { return link_status(path).has_value(); }

FsResult<std::string> DiskFileSystem::fingerprint(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->fingerprint();
}

FsResult<void> DiskFileSystem::rename(std::string_view from, std::string_view to) const {
    return rename_no_replace(*os_, from, to);
}

FsResult<void> DiskFileSystem::copy_tree(std::string_view from, std::string_view to, CopyFlush flush,
                                         const CopySteer* steer) const {
    return core::copy_tree(*os_, from, to, flush, steer);
}

FsResult<std::vector<FsEntry>> DiskFileSystem::read_dir(std::string_view folder) const {
    return read_dir_entries(folder);
}

FsResult<std::optional<std::vector<FsEntry>>>
DiskFileSystem::read_dir_outside_roots(const std::vector<std::string>& roots, std::string_view folder) const {
    return list_folder_outside_roots(*os_, roots, folder, {});
}

FsResult<std::optional<std::vector<FsEntry>>>
DiskFileSystem::read_dir_filtered(const std::vector<std::string>& roots, std::string_view folder,
                                  const std::vector<std::string>& left_out) const {
    if (!roots.empty()) return list_folder_outside_roots(*os_, roots, folder, left_out);
    auto entries = read_dir_entries(folder, left_out);
    if (!entries) return std::unexpected(entries.error());
    return std::optional<std::vector<FsEntry>>(std::move(*entries));
}

namespace {

// Operations 7 and 8, one folder at a time.
class OneByOneListing final : public LocalFileSystem::ListingOutsideRoots {
public:
    OneByOneListing(const LocalFileSystem& fs, std::vector<std::string> roots) : fs_(fs), roots_(std::move(roots)) {}
    FsResult<std::optional<std::vector<FsEntry>>> list(std::string_view folder, const std::vector<std::string>& left_out,
                                                       bool, std::string& in_place) override {
        in_place.clear();
        if (left_out.empty()) return fs_.read_dir_outside_roots(roots_, folder);
        return fs_.read_dir_filtered(roots_, folder, left_out);
    }

private:
    const LocalFileSystem& fs_;
    std::vector<std::string> roots_;
};

class DiskListingOutsideRoots final : public LocalFileSystem::ListingOutsideRoots {
public:
    DiskListingOutsideRoots(const CoreOs& os, std::vector<std::string> roots) : lister_(os, std::move(roots)) {}
    FsResult<std::optional<std::vector<FsEntry>>> list(std::string_view folder, const std::vector<std::string>& left_out,
                                                       bool names_first, std::string& in_place) override {
        return lister_.list(folder, left_out, names_first, &in_place);
    }
    FsResult<bool> list_into(std::string_view folder, const std::vector<std::string>& left_out, bool names_first,
                             std::string& in_place, std::vector<FsEntry>& entries) override {
        return lister_.list_into(folder, left_out, names_first, &in_place, entries);
    }

private:
    OutsideRootsLister lister_;
};

} // namespace

FsResult<bool> LocalFileSystem::ListingOutsideRoots::list_into(std::string_view folder,
                                                               const std::vector<std::string>& left_out,
                                                               bool names_first, std::string& in_place,
                                                               std::vector<FsEntry>& entries) {
    auto listed = list(folder, left_out, names_first, in_place);
    entries.clear();
    if (!listed) return std::unexpected(std::move(listed.error()));
    if (!*listed) return false;
    entries = std::move(**listed);
    return true;
}

std::unique_ptr<LocalFileSystem::ListingOutsideRoots>
LocalFileSystem::list_outside_roots(std::vector<std::string> roots) const {
    return std::make_unique<OneByOneListing>(*this, std::move(roots));
}

std::unique_ptr<LocalFileSystem::ListingOutsideRoots>
DiskFileSystem::list_outside_roots(std::vector<std::string> roots) const {
    return std::make_unique<DiskListingOutsideRoots>(*os_, std::move(roots));
}

FsResult<std::string> DiskFileSystem::canonicalize(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    char* resolved = ::realpath(c->c_str(), nullptr);
    if (resolved == nullptr) return last_os_fail();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::set<std::string> DiskFileSystem::read_dir_names(std::string_view folder) const {
    auto names = read_dir_raw_names(folder);
    if (!names) return {};
    std::set<std::string> result;
    for (const auto& name : *names) result.insert(base::utf8_lossy(name));
    return result;
}

bool LocalFileSystem::writes_in_place(std::string_view folder) const { return on_bridge_webdav_share(folder); }

FsResult<void> LocalFileSystem::copy_tree_in_place(std::string_view from, std::string_view to, CopyFlush flush,
                                                   const CopySteer* steer, const MadeInPlace& made) const {
    return core::copy_tree_in_place(from, to, flush, steer, made);
}

FsResult<std::vector<LocalFileSystem::FingerprintedEntry>>
LocalFileSystem::read_dir_fingerprints(std::string_view folder) const {
    auto entries = read_dir(folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<FingerprintedEntry> result;
    result.reserve(entries->size());
    for (FsEntry& entry : *entries) {
        std::string path = join_child(folder, entry.name);
        auto print = fingerprint(path);
        if (!print) return std::unexpected(print.error());
        result.push_back(FingerprintedEntry{std::move(entry.name), std::move(path), entry.kind, std::move(*print)});
    }
    return result;
}

FsResult<std::vector<LocalFileSystem::FingerprintedEntry>>
DiskFileSystem::read_dir_fingerprints(std::string_view folder) const {
    std::vector<FingerprintedEntry> result;
    auto listed = visit_dir_entries(folder, [&](int dir_fd, const char* name) -> FsResult<void> {
        auto metadata = os_->stat_at(dir_fd, name);
        if (!metadata) {
            if (is_not_found_error(metadata.error())) return {}; // vanished while listing
            return std::unexpected(metadata.error());
        }
        result.push_back(FingerprintedEntry{base::utf8_lossy(name), join_child(folder, name), metadata->kind,
                                            metadata->fingerprint()});
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return result;
}

FsResult<std::vector<UsageEntry>> LocalFileSystem::read_dir_usage(std::string_view folder) const {
    auto entries = read_dir(folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<UsageEntry> result;
    result.reserve(entries->size());
    for (FsEntry& entry : *entries) result.push_back(UsageEntry{std::move(entry), std::nullopt});
    return result;
}

FsResult<std::vector<UsageEntry>> DiskFileSystem::read_dir_usage(std::string_view folder) const {
    return read_dir_usage_entries(folder);
}

FsResult<void> LocalFileSystem::read_dir_listing(std::string_view folder, const ListingVisit& visit) const {
    auto entries = read_dir(folder);
    if (!entries) return std::unexpected(entries.error());
    visit_listing_records(*entries, visit);
    return {};
}

FsResult<void> DiskFileSystem::read_dir_listing(std::string_view folder, const ListingVisit& visit) const {
    return core::read_dir_listing(folder, visit);
}

FsResult<std::vector<FsEntry>> LocalFileSystem::read_dir_names_first(std::string_view folder) const {
    return read_dir(folder);
}

FsResult<void> LocalFileSystem::read_dir_names_first_into(std::string_view folder,
                                                          std::vector<FsEntry>& entries) const {
    auto listed = read_dir_names_first(folder);
    if (!listed) {
        entries.clear();
        return std::unexpected(listed.error());
    }
    entries = std::move(*listed);
    return {};
}

bool LocalFileSystem::read_entry_details(std::string_view, FsEntry&) const { return true; }

FsResult<std::vector<FsEntry>> DiskFileSystem::read_dir_names_first(std::string_view folder) const {
    return core::read_dir_names_first(folder);
}

FsResult<void> DiskFileSystem::read_dir_names_first_into(std::string_view folder, std::vector<FsEntry>& entries) const {
    return core::read_dir_names_first_into(folder, entries);
}

bool DiskFileSystem::read_entry_details(std::string_view path, FsEntry& entry) const {
    return core::read_entry_details(path, entry);
}

FsResult<bool> DiskFileSystem::same_tree(std::string_view a, std::string_view b) const {
    return core::same_tree(*os_, a, b);
}

FsResult<std::uint64_t> DiskFileSystem::size_of(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->size;
}

FsResult<std::string> DiskFileSystem::create_work_dir(std::string_view parent) const {
    return core::create_work_dir(parent);
}

FsResult<void> DiskFileSystem::remove_dir(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    if (::rmdir(c->c_str()) != 0) return last_os_fail();
    return {};
}

FsResult<DirHandle> DiskFileSystem::open_dir(std::string_view path) const {
    return DirHandle::open(*os_, std::string(path));
}

FsResult<std::string> DiskFileSystem::identity(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return identity_text(*m);
}

auto LocalFileSystem::fingerprint_and_identity(std::string_view path) const -> FsResult<FingerprintAndIdentity> {
    auto print = fingerprint(path);
    if (!print) return std::unexpected(print.error());
    auto id = identity(path);
    return FingerprintAndIdentity{.fingerprint = std::move(*print),
                                  .identity = id ? std::optional(std::move(*id)) : std::nullopt};
}

namespace {

LocalFileSystem::FingerprintAndIdentity fingerprint_and_identity_of(const EntryMetadata& m) {
    return {.fingerprint = m.fingerprint(),
            .identity = identity_text(m),
            .device = m.device,
            .is_link = m.kind == FsItemKind::Link};
}

} // namespace

auto DiskFileSystem::fingerprint_and_identity(std::string_view path) const -> FsResult<FingerprintAndIdentity> {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return fingerprint_and_identity_of(*m);
}

auto LocalFileSystem::fingerprints_and_identities(std::span<const std::string> paths) const
    -> std::vector<FsResult<FingerprintAndIdentity>> {
    std::vector<FsResult<FingerprintAndIdentity>> statuses;
    statuses.reserve(paths.size());
    for (const std::string& path : paths) statuses.push_back(fingerprint_and_identity(path));
    return statuses;
}

auto DiskFileSystem::fingerprints_and_identities(std::span<const std::string> paths) const
    -> std::vector<FsResult<FingerprintAndIdentity>> {
    std::vector<FsResult<FingerprintAndIdentity>> statuses;
    statuses.reserve(paths.size());
    // Items of one folder usually come together (a selection): the folder is
    // opened once and each item read by its name within it, which spares the
    // kernel copying and walking the whole path for every item. Where the
    // folder cannot be opened, the item is read by its path.
    std::optional<std::string> open_parent;
    base::UniqueFd parent_fd;
    for (const std::string& path : paths) {
        auto [parent, name] = split_last_component(path);
        const bool by_name = !parent.empty() && !name.empty() && !path.ends_with('/');
        if (by_name && parent != open_parent) {
            auto c = c_path(parent);
            parent_fd = base::UniqueFd(c ? ::open(c->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
            open_parent = std::move(parent);
        }
        auto m = by_name && parent_fd.valid() ? os_->stat_at(parent_fd.get(), name) : link_status(path);
        if (m) statuses.emplace_back(fingerprint_and_identity_of(*m));
        else statuses.emplace_back(std::unexpected(m.error()));
    }
    return statuses;
}

} // namespace vorna::core

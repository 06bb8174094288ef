#include "core/fs/outside_roots.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/utf8.h"
#include "core/fs/c_path.h"
#include "core/fs/folder_chain.h"
#include "core/fs/read_dir.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool component_less(const std::string& a, const std::string& b) {
    const auto pa = split_components(a), pb = split_components(b);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

} // namespace

FsEntry fs_entry_of(const ChildEntry& child) {
    return FsEntry{.size = child.is_file ? std::optional<std::uint64_t>(child.size) : std::nullopt,
                   .modified = child.modified_present ? std::optional<double>(child.modified) : std::nullopt,
                   .name = child.name,
                   .hidden = child.flag,
                   .kind = child.kind};
}

FsResult<std::vector<FsEntry>> OpenedFolder::list_entries_except(const std::vector<std::string>& left_out) const {
    auto names = os->list_fd(fd.get());
    if (!names) return std::unexpected(names.error());
    std::erase_if(*names, [&](const std::string& name) {
        return std::find(left_out.begin(), left_out.end(), name) != left_out.end();
    });
    auto children = os->stat_children(fd.get(), *names);
    if (!children) return std::unexpected(children.error());
    std::vector<FsEntry> entries;
    entries.reserve(children->size());
    for (const auto& child : *children) entries.push_back(fs_entry_of(child));
    return entries;
}

FsResult<std::string> OpenedFolder::path_text() const {
    auto path = os->path_of_fd(fd.get());
    if (!path) return std::unexpected(path.error());
    return base::utf8_lossy(*path);
}

namespace {

// Step one of every listing: the identities of the roots that can be resolved.
FsResult<std::set<FileIdentity>> root_identities(const CoreOs& os, const std::vector<std::string>& roots,
                                                 AdmissionCache& cache) {
    std::vector<std::string> kept;
    for (const auto& root : roots)
        if (root.starts_with('/')) kept.push_back(root);
    std::sort(kept.begin(), kept.end(), component_less);

    std::set<FileIdentity> identities;
    for (const auto& root : kept) {
        auto chain = resolve_folder_chain(os, root, {.roots = &identities, .is_root = true, .cache = &cache});
        if (!chain) {
            const ErrorKind kind = chain.error().kind;
            if (kind == ErrorKind::NotFound || kind == ErrorKind::NotADirectory) continue;
            return std::unexpected(chain.error());
        }
        if (*chain) identities.insert((*chain)->final_identity);
    }
    return identities;
}

// The folder resolved from "/" against the roots' identities.
FsResult<std::optional<OpenedFolder>> open_outside(const CoreOs& os, std::string_view folder,
                                                   const std::set<FileIdentity>& identities, AdmissionCache& cache) {
    auto chain = resolve_folder_chain(os, folder, {.roots = &identities, .is_root = false, .cache = &cache});
    if (!chain) return std::unexpected(chain.error());
    if (!*chain) return std::nullopt;
    auto& entries = (*chain)->entries;
    if (entries.empty()) return text_fail(ErrorKind::InvalidInput, text::path_not_absolute);
    FolderHandle last{.identity = entries.back().identity, .fd = std::move(entries.back().fd)};
    auto listable = os.dup_dir(std::move(last));
    if (!listable) return std::unexpected(listable.error());
    return std::optional<OpenedFolder>(OpenedFolder{&os, std::move(*listable)});
}

// The folder at an absolute path whose every component is a real folder,
// opened for listing; -errno when it cannot be opened so, ELOOP when a link
// lies on the way.
int open_folder_through_no_link(const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    return fd < 0 ? -errno : static_cast<int>(fd);
}

// Errors that say the system cannot open that way at all (an older kernel,
// or a filter refusing the call), rather than anything about the path.
bool means_unsupported(int error) { return error == ENOSYS || error == EINVAL || error == E2BIG || error == EPERM; }

std::optional<std::string> kernel_real_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
}

// More folders than a walk's widest level would hold are forgotten from the
// oldest on: their children are then resolved from "/".
constexpr std::size_t max_listed_folders = 1 << 16;

} // namespace

FsResult<std::optional<OpenedFolder>> open_folder_outside_roots(const CoreOs& os, std::string_view folder,
                                                                const std::vector<std::string>& roots) {
    AdmissionCache cache;
    auto identities = root_identities(os, roots, cache);
    if (!identities) return std::unexpected(identities.error());
    return open_outside(os, folder, *identities, cache);
}

FsResult<std::optional<std::vector<FsEntry>>> list_folder_outside_roots(const CoreOs& os,
                                                                        const std::vector<std::string>& roots,
                                                                        std::string_view folder,
                                                                        const std::vector<std::string>& left_out) {
    return OutsideRootsLister(os, roots).list(folder, left_out);
}

OutsideRootsLister::OutsideRootsLister(const CoreOs& os, std::vector<std::string> roots)
    : os_(&os), roots_(std::move(roots)) {
    root_forms_.reserve(roots_.size());
    for (const std::string& root : roots_) root_forms_.push_back(form_of(root));
}

OutsideRootsLister::RootForm OutsideRootsLister::form_of(std::string_view root) {
    RootForm form{.text = collapse_separators(native_path(root))};
    form.separator = is_windows_style_path(form.text) ? '\\' : '/';
    while (!form.text.empty() && form.text.back() == form.separator) form.text.pop_back();
    return form;
}

// `path_within` of a path in native form with its separators collapsed.
bool OutsideRootsLister::holds(const RootForm& root, std::string_view collapsed) {
    std::string_view trimmed = collapsed;
    while (!trimmed.empty() && trimmed.back() == root.separator) trimmed.remove_suffix(1);
    if (trimmed == root.text) return true;
    return collapsed.size() > root.text.size() && collapsed.starts_with(root.text) &&
           collapsed[root.text.size()] == root.separator;
}

const FsResult<std::set<FileIdentity>>& OutsideRootsLister::identities() {
    if (!identities_) {
        AdmissionCache cache;
        identities_ = root_identities(*os_, roots_, cache);
    }
    return *identities_;
}

FsResult<std::optional<std::vector<FsEntry>>> OutsideRootsLister::list(std::string_view folder,
                                                                       const std::vector<std::string>& left_out,
                                                                       bool names_first, std::string* in_place) {
    std::vector<FsEntry> entries;
    auto listed = list_into(folder, left_out, names_first, in_place, entries);
    if (!listed) return std::unexpected(listed.error());
    if (!*listed) return std::nullopt;
    return std::optional<std::vector<FsEntry>>(std::move(entries));
}

FsResult<bool> OutsideRootsLister::list_into(std::string_view folder, const std::vector<std::string>& left_out,
                                             bool names_first, std::string* in_place, std::vector<FsEntry>& entries) {
    if (in_place != nullptr) in_place->clear();
    // The records are kept for the listing to refill, and dropped when there is none.
    const auto unlisted = [&entries] {
        entries.clear();
        return false;
    };
    const FsResult<std::set<FileIdentity>>& known = identities();
    if (!known) {
        entries.clear();
        return std::unexpected(known.error());
    }
    std::string raw;
    std::optional<OpenedFolder> opened = open_below_listed_parent(folder, *known, raw);
    const bool below_parent = opened.has_value();
    if (!opened) {
        AdmissionCache cache;
        auto resolved = open_outside(*os_, folder, *known, cache);
        if (!resolved) {
            entries.clear();
            return std::unexpected(resolved.error());
        }
        if (!*resolved) return unlisted();
        auto path = os_->path_of_fd((*resolved)->fd.get());
        if (!path) return unlisted();
        raw = std::move(*path);
        opened = std::move(*resolved);
    }
    const std::string real = base::utf8_lossy(raw);
    if (within_any_root(real)) return unlisted();
    if (below_parent && in_place != nullptr) *in_place = raw;
    remember(folder, std::move(raw), *opened);
    if (names_first && left_out.empty()) {
        auto listed = read_dir_names_first_into(opened->fd, entries);
        if (!listed) return std::unexpected(listed.error());
        return true;
    }
    auto listed = opened->list_entries_except(left_out);
    if (!listed) {
        entries.clear();
        return std::unexpected(listed.error());
    }
    entries = std::move(*listed);
    return true;
}

std::optional<OpenedFolder> OutsideRootsLister::open_below_listed_parent(std::string_view folder,
                                                                        const std::set<FileIdentity>& identities,
                                                                        std::string& real) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view name = folder.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::string_view bare = folder.substr(0, slash);
    const std::string_view with_slash = folder.substr(0, slash + 1);
    const auto parent = std::find_if(listed_.begin(), listed_.end(), [&](const ListedFolder& listed) {
        return listed.text == bare || listed.text == with_slash;
    });
    if (parent == listed_.end()) return std::nullopt;
    listed_.erase(listed_.begin(), parent);

    // Where a walk from "/" lands when nothing on the way changed since the
    // parent was listed: opened refusing every link on the way (or, where
    // the system cannot, checked against the kernel's path of what it opened).
    std::string expected = join_child(listed_.front().real, name);
    if (expected.find('\0') != std::string::npos) return std::nullopt;
    if (!opens_through_no_link_) return open_checking_place(std::move(expected), identities, real);
    const int fd = open_folder_through_no_link(expected);
    if (fd < 0) {
        if (!means_unsupported(-fd)) return std::nullopt;
        opens_through_no_link_ = false;
        return open_checking_place(std::move(expected), identities, real);
    }
    base::UniqueFd opened(fd);
    auto identity = os_->identity_of_fd(opened.get());
    if (!identity || identities.contains(*identity)) return std::nullopt;
    // The place of the listed parent may hold another folder by now (a
    // kept-out one renamed there): then only a walk from "/" can tell.
    if (!parent_still_listed(opened.get(), listed_.front().identity)) return std::nullopt;
    real = std::move(expected);
    return OpenedFolder{os_, std::move(opened)};
}

std::optional<OpenedFolder> OutsideRootsLister::open_checking_place(std::string expected,
                                                                   const std::set<FileIdentity>& identities,
                                                                   std::string& real) {
    auto fd = os_->open_dir_at(AT_FDCWD, expected);
    if (!fd) return std::nullopt;
    auto identity = os_->identity_of_fd(fd->get());
    if (!identity || identities.contains(*identity)) return std::nullopt;
    auto path = os_->path_of_fd(fd->get());
    if (!path || *path != expected) return std::nullopt;
    if (!parent_still_listed(fd->get(), listed_.front().identity)) return std::nullopt;
    real = std::move(*path);
    return OpenedFolder{os_, std::move(*fd)};
}

bool OutsideRootsLister::within_any_root(const std::string& real) {
    // The paths the kernel gives and those joined below them are collapsed
    // already: only the roots' forms are taken, once.
    std::string owned;
    std::string_view collapsed = real;
    if (is_windows_style_path(real) || real.find("//") != std::string::npos) {
        owned = collapse_separators(native_path(real));
        collapsed = owned;
    }
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        if (holds(root_forms_[i], collapsed)) return true;
        if (!resolved_roots_) {
            resolved_roots_.emplace();
            for (const std::string& root : roots_) {
                const std::optional<std::string> resolved = kernel_real_path(root);
                resolved_roots_->push_back(resolved ? std::optional<RootForm>(form_of(*resolved)) : std::nullopt);
            }
        }
        const std::optional<RootForm>& resolved = (*resolved_roots_)[i];
        if (resolved && holds(*resolved, collapsed)) return true;
    }
    return false;
}

void OutsideRootsLister::remember(std::string_view folder, std::string real, const OpenedFolder& opened) {
    // A repaired name would no longer lead to the folder.
    if (!base::is_valid_utf8(real)) return;
    auto identity = os_->identity_of_fd(opened.fd.get());
    if (!identity) return;
    if (listed_.size() >= max_listed_folders) listed_.pop_front();
    listed_.push_back({std::string(folder), std::move(real), *identity});
}

bool OutsideRootsLister::parent_still_listed(int fd, const FileIdentity& listed) const {
    auto parent = os_->open_dir_at(fd, "..");
    if (!parent) return false;
    auto identity = os_->identity_of_fd(parent->get());
    return identity && *identity == listed;
}

} // namespace vorna::core

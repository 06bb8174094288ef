#include "core/scope/scope_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/path/path.h"
#include "core/scope/exclusions.h"
#include "core/scope/path_forms.h"
#include "core/scope/path_resolution.h"
#include "core/scope/prepared_roots.h"

namespace vorna::core {

namespace {

struct EntryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool is_folder = false;
    // False for an entry passed by name without its status read: device and
    // inode are unknown then, and it is a folder once a child was found in it.
    bool known = true;
};

// The target of the link at `path`, or none when the entry there is no link;
// an error when nothing can be looked up there.
FsResult<std::optional<std::string>> link_target_if_any(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) {
        if (errno == EINVAL) return std::optional<std::string>();
        return last_os_fail();
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::optional<std::string>(std::string(buffer, n));
    auto text = read_link_text(path);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// The identity of "/", taken once per process.
const std::optional<EntryIdentity>& root_identity() {
    static const std::optional<EntryIdentity> identity = []() -> std::optional<EntryIdentity> {
        struct stat st{};
        if (::lstat("/", &st) != 0) return std::nullopt;
        return EntryIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
    }();
    return identity;
}

std::string child_of(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

std::string parent_of(std::string_view folder) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(folder.substr(0, slash));
}

bool within_stop_root(const RealScope& scope, std::string_view folder, const PreparedRoots& stop_roots) {
    if (stop_roots.empty()) return false;
    if (base::is_valid_utf8(folder)) return scope.within_any_root(ComparedPath(folder), stop_roots);
    const std::string text = base::utf8_lossy(folder);
    return scope.within_any_root(ComparedPath(text), stop_roots);
}

// The path rewritten onto the mount point's own letter case, when the walk
// crossed into the mount at a text that folds to the mount point.
std::optional<std::string> rebased_on_mount(const MountCrossing& record) {
    if (!record.entered || !record.crossing || !record.full) return std::nullopt;
    const std::string& crossing = *record.crossing;
    const std::string& full = *record.full;
    if (fold_path_case(record.mount_point) != fold_path_case(crossing) || !full.starts_with(crossing))
        return std::nullopt;
    std::string_view rest = std::string_view(full).substr(crossing.size());
    while (rest.starts_with('/')) rest.remove_prefix(1);
    std::string out = rest.empty() ? record.mount_point : child_of(record.mount_point, rest);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out.empty() ? "/" : out;
}

ScopeWalkResult finished(WalkOutcome outcome, const std::optional<EntryIdentity>& identity,
                         const MountCrossing& record) {
    ScopeWalkResult result;
    if (outcome.is_real() && identity) {
        result.has_identity = true;
        result.device = identity->device;
        result.inode = identity->inode;
        result.is_folder = identity->is_folder;
    }
    result.outcome = std::move(outcome);
    result.entered_mount = record.entered;
    result.rebased = rebased_on_mount(record);
    return result;
}

std::vector<std::string> non_empty(std::span<const std::string> folders) {
    std::vector<std::string> kept;
    for (const std::string& folder : folders)
        if (!folder.empty()) kept.push_back(folder);
    return kept;
}

ScopeCheckResult check_in_scope(const RealScope& scope, std::span<const std::string> folders, std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return {};
    // An empty entry would hold every path and so exclude everything.
    const std::vector<std::string> excluded = non_empty(folders);
    const ScopeWalkResult walked = walk_scope_folders(scope, path, excluded);
    if (walked.entered_mount) return {ScopeCheck::Excluded, std::nullopt};
    switch (walked.outcome.kind) {
    case WalkOutcome::Kind::Reached:
    case WalkOutcome::Kind::Stopped: return {ScopeCheck::Excluded, std::nullopt};
    case WalkOutcome::Kind::Failed: return {ScopeCheck::Unreadable, std::nullopt};
    case WalkOutcome::Kind::Real: break;
    }
    for (const std::string& folder : excluded)
        if (path_within(walked.outcome.path, folder)) return {ScopeCheck::Excluded, std::nullopt};
    return {ScopeCheck::InScope, walked.outcome.path};
}

RealScope file_system_scope(const LocalFileSystem& fs, std::span<const std::string> mounts) {
    RealScope scope(
        std::vector<std::string>(mounts.begin(), mounts.end()),
        [&fs](std::string_view folder) { return !fs.timed_probe(folder, std::chrono::seconds(2)); },
        [&fs](std::string_view folder) { return std::optional<NameSet>(fs.read_dir_names(folder)); });
    scope.admits_every_folder = !fs.may_keep_folders_out();
    return scope;
}

// Whether the system can open a path refusing every link on it; cleared for
// the process at the first answer that it cannot.
std::atomic<bool> opens_refusing_links{true};

// The walk of plain names from "/" when no link lies on the way, in one
// lookup by the kernel: with nothing kept out and every folder entered, the
// walk one component at a time would pass the same entries and end on the
// same one. None when a link is met (or anything else fails): the walk one
// component at a time then decides.
std::optional<ScopeWalkResult> walk_without_links(std::span<const std::string> parts) {
    if (parts.empty() || parts.front() != "/" || !opens_refusing_links.load(std::memory_order_relaxed))
        return std::nullopt;
    std::string path;
    for (const std::string& part : parts.subspan(1)) {
        if (part.empty() || part == "." || part == ".." || part == "/") return std::nullopt;
        path.push_back('/');
        path.append(part);
    }
    if (path.empty()) return std::nullopt;
    open_how how{};
    // Not opened for reading: a pipe or a device is only looked up.
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0) {
        if (errno == ENOSYS || errno == E2BIG || errno == EPERM) opens_refusing_links.store(false);
        return std::nullopt;
    }
    const base::UniqueFd entry(static_cast<int>(fd));
    struct stat st{};
    // A link at the end is opened itself: the walk follows it.
    if (::fstat(entry.get(), &st) != 0 || S_ISLNK(st.st_mode)) return std::nullopt;
    const EntryIdentity identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                 S_ISDIR(st.st_mode)};
    return finished(WalkOutcome::real(base::utf8_lossy(path)), identity, MountCrossing{});
}

} // namespace

std::vector<std::string> walk_components(std::string_view path) {
    std::vector<std::string> parts = standard_components(path);
    if (path.ends_with('/') || path.ends_with("/.")) parts.emplace_back(".");
    return parts;
}

void join_component_stack(std::string_view reached, std::span<const std::string> pending, MountCrossing& record) {
    std::string full(reached);
    for (const std::string& part : pending) {
        if (part == "..") return;
        if (part == "/") {
            full = "/";
        } else if (part != ".") {
            full = child_of(full, part);
        }
    }
    record.crossing = std::string(reached);
    record.full = std::move(full);
}

ScopeWalkResult walk_scope_folders(const RealScope& scope, std::string_view path,
                                   std::span<const std::string> stop_roots) {
    MountCrossing record;
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return finished(WalkOutcome::failed(), std::nullopt, record);

    std::vector<std::string> pending = walk_components(path);
    if (scope.admits_every_path(stop_roots)) {
        if (std::optional<ScopeWalkResult> direct = walk_without_links(pending)) return std::move(*direct);
    }
    const PreparedRoots stops(stop_roots);
    // The components still to take, the next one last.
    std::reverse(pending.begin(), pending.end());
    std::string current = "/";
    std::vector<EntryIdentity> stack;
    std::optional<EntryIdentity> identity;
    int links = 0;

    const auto crossed = [&](std::string_view reached) {
        join_component_stack(reached, std::vector<std::string>(pending.rbegin(), pending.rend()), record);
        return finished(WalkOutcome::stopped(), std::nullopt, record);
    };
    // Whether the entry about to be taken needs its status: it is the last,
    // or a "." or ".." asks whether it is a folder. Any other is followed by
    // a name whose lookup fails unless it is a folder.
    const auto status_needed = [&] {
        for (auto next = pending.rbegin(); next != pending.rend(); ++next) {
            if (next->empty()) continue;
            return *next == "." || *next == "..";
        }
        return true;
    };

    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part.empty()) continue;
        if (part == "/") {
            current = "/";
            stack.clear();
            if (scope.root_containing("/", record)) return crossed("/");
            identity = root_identity();
        } else if (part == ".") {
            if (!stack.empty() && !stack.back().is_folder) return finished(WalkOutcome::failed(), std::nullopt, record);
        } else if (part == "..") {
            if (!stack.empty() && !stack.back().is_folder) return finished(WalkOutcome::failed(), std::nullopt, record);
            current = parent_of(current);
            if (!stack.empty()) stack.pop_back();
            identity = stack.empty() ? root_identity() : std::optional<EntryIdentity>(stack.back());
        } else {
            if (within_stop_root(scope, current, stops)) return finished(WalkOutcome::reached(), std::nullopt, record);
            if (!scope.may_enter(current)) return finished(WalkOutcome::stopped(), std::nullopt, record);
            // The child's path is made in place and taken back if it is a link.
            const std::size_t parent_size = current.size();
            if (current.back() != '/') current.push_back('/');
            current.append(part);
            if (scope.root_containing(current, record)) return crossed(current);
            std::optional<std::string> target;
            EntryIdentity entry{.known = false};
            if (status_needed()) {
                struct stat st{};
                if (::lstat(current.c_str(), &st) != 0) return finished(WalkOutcome::failed(), std::nullopt, record);
                if (S_ISLNK(st.st_mode)) {
                    auto text = read_link_text(current);
                    if (!text) return finished(WalkOutcome::failed(), std::nullopt, record);
                    target = std::move(*text);
                } else {
                    entry = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                             S_ISDIR(st.st_mode)};
                }
            } else {
                // One lookup tells whether the entry is there and whether it
                // is a link, and gives the target: no status is read.
                auto link = link_target_if_any(current);
                if (!link) return finished(WalkOutcome::failed(), std::nullopt, record);
                target = std::move(*link);
            }
            // The child was found: what holds it is a folder.
            if (!stack.empty()) stack.back().is_folder = true;
            if (target) {
                if (++links > max_followed_links) return finished(WalkOutcome::failed(), std::nullopt, record);
                current.resize(parent_size);
                // A relative target goes on from the link's folder, an
                // absolute one starts again at "/".
                const std::vector<std::string> parts = walk_components(*target);
                pending.insert(pending.end(), parts.rbegin(), parts.rend());
                continue;
            }
            stack.push_back(entry);
            identity = entry;
        }
    }
    if (within_stop_root(scope, current, stops)) return finished(WalkOutcome::reached(), std::nullopt, record);
    // A walk that ends back on an entry it passed by name reads its status now.
    if (identity && !identity->known) {
        struct stat st{};
        if (::lstat(current.c_str(), &st) != 0) return finished(WalkOutcome::failed(), std::nullopt, record);
        identity = EntryIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                 S_ISDIR(st.st_mode)};
    }
    return finished(WalkOutcome::real(base::utf8_lossy(current)), identity, record);
}

bool RealScope::same_real_entry(std::string_view a, std::string_view b) const {
    const ScopeWalkResult first = walk_scope_folders(*this, a, {});
    if (!first.has_identity) return false;
    const ScopeWalkResult second = walk_scope_folders(*this, b, {});
    return second.has_identity && first.device == second.device && first.inode == second.inode;
}

bool RealScope::within_any_root(std::string_view path, std::span<const std::string> roots) const {
    return within_any_root(ComparedPath(path), PreparedRoots(roots));
}

bool RealScope::within_any_root(const ComparedPath& path, const PreparedRoots& roots) const {
    const SameEntry same = [this](std::string_view x, std::string_view y) { return same_real_entry(x, y); };
    return roots.hold_by(path, same);
}

bool RealScope::distinct_in_real_folder(std::string_view folder, std::string_view a, std::string_view b,
                                        std::span<const std::string> skip_roots) const {
    const ScopeWalkResult walked = walk_scope_folders(*this, folder, skip_roots);
    if (!walked.outcome.is_real() || walked.entered_mount || !walked.is_folder) return false;
    const std::string& real = walked.outcome.path;
    for (const std::string& skip : skip_roots)
        if (path_within(real, skip)) return false;
    return may_enter(real) && lists_both_names(real, a, b);
}

bool RealScope::is_under_root(std::string_view path, std::string_view root,
                              std::span<const std::string> skip_roots) const {
    if (path_within(trimmed_native_path(path), trimmed_native_path(root))) return true;
    if (mounts.empty()) return false;
    const DistinctNames in_real_folder = [&](std::string_view folder, std::string_view a, std::string_view b) {
        return distinct_in_real_folder(folder, a, b, skip_roots);
    };
    for (const std::string& mount : mounts) {
        if (!path_within_root(root, mount, in_real_folder)) continue;
        // Below a remote mount two spellings are one entry; elsewhere the
        // real folder decides.
        const DistinctNames distinct = [&](std::string_view folder, std::string_view a, std::string_view b) {
            for (const std::string& other : mounts)
                if (path_within_root(folder, other, in_real_folder)) return false;
            return distinct_in_real_folder(folder, a, b, skip_roots);
        };
        return path_within_root(path, root, distinct);
    }
    return false;
}

ScopeVerdict RealScope::classify(std::string_view path, std::span<const std::string> covered) const {
    // Only a mount point, a covered folder or a refused folder makes a
    // verdict other than Inside, whatever the walk would find on disk.
    if (admits_every_path(covered)) return ScopeVerdict::Inside;
    const ScopeWalkResult walked = walk_scope_folders(*this, path, covered);
    if (walked.entered_mount) return ScopeVerdict::RemoteMount;
    const auto by_text = [&] { return may_enter(path) ? ScopeVerdict::Inside : ScopeVerdict::Outside; };
    switch (walked.outcome.kind) {
    case WalkOutcome::Kind::Reached: return ScopeVerdict::Covered;
    case WalkOutcome::Kind::Stopped: return ScopeVerdict::Outside;
    case WalkOutcome::Kind::Failed: return by_text();
    case WalkOutcome::Kind::Real: break;
    }
    for (const std::string& folder : covered)
        if (path_within(walked.outcome.path, folder)) return ScopeVerdict::Covered;
    if (!may_enter(walked.outcome.path)) return ScopeVerdict::Outside;
    return by_text();
}

ScopeVerdict classify_with_file_system(const LocalFileSystem& fs, std::span<const std::string> covered,
                                       std::span<const std::string> mounts, std::string_view path) {
    const RealScope scope = file_system_scope(fs, mounts);
    return scope.classify(path, covered);
}

ScopeCheckResult walk_scope_once(const LocalFileSystem& fs, std::span<const std::string> folders,
                                 std::span<const std::string> mounts, std::string_view path) {
    const RealScope scope = file_system_scope(fs, mounts);
    return check_in_scope(scope, folders, path);
}

std::uint8_t ScopeWalker::walk(std::span<const std::string> exclusion_entries, std::string_view path) const {
    // Only the folder entries count here; compiling the name patterns for every path would be wasted.
    std::vector<std::string> folders;
    for (const std::string& entry : exclusion_entries) {
        if (!entry.empty() && !is_exclusion_pattern(entry)) folders.push_back(entry);
    }
    if (mounts.empty() && folders.empty()) {
        // With no remote mount to cross and no folder to keep out, the walk
        // can only find whether the path leads to an entry, which the
        // kernel's own lookup answers in one call (the same link limit,
        // ".." taken after each link): a content search checks every hit.
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
            return static_cast<std::uint8_t>(ScopeCheck::Invalid);
        struct stat st{};
        const bool leads = ::stat(std::string(path).c_str(), &st) == 0;
        return static_cast<std::uint8_t>(leads ? ScopeCheck::InScope : ScopeCheck::Unreadable);
    }
    const RealScope scope = RealScope::standard(mounts);
    return static_cast<std::uint8_t>(check_in_scope(scope, folders, path).check);
}

} // namespace vorna::core

#include "core/fs/outside_roots.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/fs/folder_chain.h"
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

// The real path lies within the root as written or as the kernel resolves it.
bool within_root(const std::string& real, const std::string& root) {
    if (path_within(real, root)) return true;
    char resolved[PATH_MAX];
    return ::realpath(root.c_str(), resolved) != nullptr && path_within(real, resolved);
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
    return lossy_utf8(*path);
}

FsResult<std::optional<OpenedFolder>> open_folder_outside_roots(const CoreOs& os, std::string_view folder,
                                                                const std::vector<std::string>& roots) {
    std::vector<std::string> kept;
    for (const auto& root : roots)
        if (root.starts_with('/')) kept.push_back(root);
    std::sort(kept.begin(), kept.end(), component_less);

    std::set<FileIdentity> identities;
    AdmissionCache cache;
    for (const auto& root : kept) {
        auto chain = resolve_folder_chain(os, root, {.roots = &identities, .is_root = true, .cache = &cache});
        if (!chain) {
            const ErrorKind kind = chain.error().kind;
            if (kind == ErrorKind::NotFound || kind == ErrorKind::NotADirectory) continue;
            return std::unexpected(chain.error());
        }
        if (*chain) identities.insert((*chain)->final_identity);
    }
    auto chain = resolve_folder_chain(os, folder, {.roots = &identities, .is_root = false, .cache = &cache});
    if (!chain) return std::unexpected(chain.error());
    if (!*chain) return std::nullopt;
    auto& entries = (*chain)->entries;
    if (entries.empty()) return message_fail(ErrorKind::InvalidInput, fs_text::not_absolute);
    FolderHandle last{.identity = entries.back().identity, .fd = std::move(entries.back().fd)};
    auto listable = os.dup_dir(std::move(last));
    if (!listable) return std::unexpected(listable.error());
    return std::optional<OpenedFolder>(OpenedFolder{&os, std::move(*listable)});
}

FsResult<std::optional<std::vector<FsEntry>>> list_folder_outside_roots(const CoreOs& os,
                                                                        const std::vector<std::string>& roots,
                                                                        std::string_view folder,
                                                                        const std::vector<std::string>& left_out) {
    auto opened = open_folder_outside_roots(os, folder, roots);
    if (!opened) return std::unexpected(opened.error());
    if (!*opened) return std::nullopt;
    auto real = (*opened)->path_text();
    if (!real) return std::nullopt;
    for (const auto& root : roots)
        if (within_root(*real, root)) return std::nullopt;
    auto entries = (*opened)->list_entries_except(left_out);
    if (!entries) return std::unexpected(entries.error());
    return std::optional<std::vector<FsEntry>>(std::move(*entries));
}

} // namespace vorna::core

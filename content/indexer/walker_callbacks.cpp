#include "content/indexer/walker_callbacks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/utf8.h"
#include "content/index/index_paths.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"

namespace vorna::content {

std::string folded_name_text(std::string_view name) {
    return core::lower_case(core::nfc_text(base::utf8_lossy(name)));
}

bool excluded_roots_contain(std::span<const std::string> excluded_roots, std::string_view path) {
    const std::string normalized = normalize_index_path(path);
    return std::ranges::any_of(excluded_roots,
                               [&](const std::string& entry) { return core::path_within(normalized, entry); });
}

bool accept_walk_child(std::span<const std::string> excluded_roots,
                       const std::function<bool(std::string_view)>& test, std::string_view path) {
    return !excluded_roots_contain(excluded_roots, path) && test(path);
}

bool child_within_scope_roots(const core::RealScope& scope, std::span<const std::string> roots,
                              std::string_view folder, std::string_view name) {
    const std::string joined = base::utf8_lossy(core::join_path(folder, name));
    return std::ranges::any_of(roots,
                               [&](const std::string& root) { return core::path_within_root(joined, root, scope); });
}

std::vector<std::string> list_watch_subfolders(const core::ExcludeRules& rules, std::string_view root,
                                               std::string_view folder) {
    const std::string text(folder);
    DIR* dir = ::opendir(text.c_str());
    if (!dir) return {};
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
            continue;
        folders.push_back(base::utf8_lossy(core::join_path(text, name)));
    }
    ::closedir(dir);
    std::ranges::stable_sort(folders);
    std::erase_if(folders, [&](const std::string& path) { return rules.is_excluded(root, path); });
    return folders;
}

std::vector<std::string> WatchFolderStep::operator()(std::string_view folder) {
    for (const std::string& mount : mounts)
        if (core::mount_prefix_match(folder, mount)) return {};
    const std::string text(folder);
    if (watched.contains(text)) return subfolders(folder);
    if (auto watching = watch(folder); !watching) {
        if (folder == root) root_error = watching.error();
        return {};
    }
    watched.insert(text);
    return subfolders(folder);
}

} // namespace vorna::content

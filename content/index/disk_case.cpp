#include "content/index/disk_case.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "content/index/index_paths.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/path_resolution.h"
#include "core/scope/real_scope.h"
#include "core/scope/scope_walk.h"

namespace vorna::content {

namespace {

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// The longest tail made of "/" and "/." units.
std::string_view trailing_suffix(std::string_view path) {
    std::size_t at = path.size();
    while (at > 0) {
        if (path[at - 1] == '/') {
            at -= 1;
        } else if (path[at - 1] == '.' && at >= 2 && path[at - 2] == '/') {
            at -= 2;
        } else {
            break;
        }
    }
    return path.substr(at);
}

// The name on disk for `name` inside `folder`: the unique entry equal to it
// in normalised form, when no entry is spelled exactly like it.
std::optional<std::string> respelled_name(const core::NameSet& names, std::string_view name) {
    if (names.contains(std::string(name))) return std::nullopt;
    const std::string wanted = normalize_index_path(name);
    std::optional<std::string> candidate;
    for (const std::string& entry : names) {
        if (normalize_index_path(entry) != wanted) continue;
        // Two spellings are two entries: the folder tells them apart by case.
        if (candidate) return std::nullopt;
        candidate = entry;
    }
    return candidate;
}

}  // namespace

std::string match_disk_case(std::string_view path, std::span<const std::string> roots) {
    std::vector<std::string> normalized_roots;
    for (const std::string& root : roots) normalized_roots.push_back(normalize_index_path(root));
    const auto within_root = [&](std::string_view p) {
        const std::string normalized = normalize_index_path(p);
        return std::ranges::any_of(normalized_roots,
                                   [&](const std::string& root) { return core::path_within(normalized, root); });
    };
    const core::RealScope scope(core::read_mount_points(), [&](std::string_view folder) { return !within_root(folder); },
                                [](std::string_view folder) { return core::read_dir_names(folder); });
    const auto on_mount = [&](std::string_view p) {
        return std::ranges::any_of(scope.mounts,
                                   [&](const std::string& mount) { return core::path_within_root(p, mount, scope); });
    };

    std::string built;
    bool stopped = false;
    bool link_seen = false;
    bool respelled = false;
    for (const std::string& component : core::standard_components(path)) {
        if (component == "/") {
            built = "/";
            continue;
        }
        const auto append = [&](std::string_view name) { built = joined(built, name); };
        if (stopped || component == "." || component == ".." || built.empty()) {
            append(component);
            continue;
        }
        if (within_root(built)) {
            append(component);
            stopped = true;
            continue;
        }
        std::string real = built;
        if (link_seen) {
            const core::ScopeWalkResult walked = core::walk_scope_folders(scope, built, roots);
            if (!walked.outcome.is_real()) {
                append(component);
                stopped = true;
                continue;
            }
            real = walked.outcome.path;
        }
        if (within_root(real) || on_mount(joined(built, component)) || on_mount(joined(real, component))) {
            append(component);
            stopped = true;
            continue;
        }
        struct stat status {};
        const std::string typed = joined(built, component);
        if (::lstat(typed.c_str(), &status) != 0) {
            append(component);
            stopped = true;
            continue;
        }
        if (S_ISLNK(status.st_mode)) link_seen = true;
        const std::optional<core::NameSet> names = core::read_dir_names(built);
        std::optional<std::string> on_disk = names ? respelled_name(*names, component) : std::nullopt;
        if (on_disk) respelled = true;
        append(on_disk ? *on_disk : component);
    }

    const std::string_view suffix = trailing_suffix(path);
    const std::string base = respelled ? built : std::string(path.substr(0, path.size() - suffix.size()));
    std::string result = base;
    if (!suffix.empty()) {
        bool names_folder = false;
        if (!stopped) {
            const core::ScopeWalkResult walked = core::walk_scope_folders(scope, base, roots);
            names_folder = walked.outcome.is_real() && walked.is_folder;
        }
        if (!names_folder) result += suffix;
    }
    return core::native_path(result);
}

}  // namespace vorna::content

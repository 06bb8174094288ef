// The small decisions the index walk and the folder watch take from their
// callers: which children to enter, which folders to watch next, how a name
// is folded for comparison. None of them reports an error; they only answer.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope/exclusions.h"
#include "core/scope/real_scope.h"

namespace vorna::content {

// The name as UTF-8 (U+FFFD for invalid bytes), in form C, lower-cased.
std::string folded_name_text(std::string_view name);

// The path's comparison form lies at or below one of the excluded roots.
bool excluded_roots_contain(std::span<const std::string> excluded_roots, std::string_view path);

// Not in an excluded root, and the caller's test accepts it.
bool accept_walk_child(std::span<const std::string> excluded_roots,
                       const std::function<bool(std::string_view)>& test, std::string_view path);

// The child lies at or below one of the scope's roots, letter case settled
// by the scope's listings.
bool child_within_scope_roots(const core::RealScope& scope, std::span<const std::string> roots,
                              std::string_view folder, std::string_view name);

// The folder's own sub-folders (links not followed), in byte order, without
// those the rules exclude below the root; empty when it cannot be read.
std::vector<std::string> list_watch_subfolders(const core::ExcludeRules& rules, std::string_view root,
                                               std::string_view folder);

// One step of putting per-folder watches on a tree: watches the folder
// unless it is watched already or lies on a kept-out mount, and answers the
// sub-folders to visit next. A failed watch is not descended into; only a
// failure on the root itself is kept.
struct WatchFolderStep {
    std::vector<std::string> mounts;
    std::set<std::string> watched;
    std::function<std::expected<void, std::string>(std::string_view folder)> watch;
    std::string root;
    std::optional<std::string> root_error;
    std::function<std::vector<std::string>(std::string_view folder)> subfolders;

    std::vector<std::string> operator()(std::string_view folder);
};

} // namespace vorna::content

// The scope walk: one absolute path resolved on disk inside a real scope,
// from "/" one component at a time ("." and ".." applied, links followed),
// stopping where the scope ends: at a stop root, at a folder the scope does
// not enter, and where the path enters a remote mount point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/scope/real_scope.h"
#include "core/scope/walk_result.h"

namespace vorna::core {

// The components a walk starts from: `standard_components`, then "." when
// the text ends with "/" or "/." (so that such a path must name a folder).
std::vector<std::string> walk_components(std::string_view path);

// Records where the walk stood (reached) and the text the pending
// components make of it; nothing when a ".." is pending.
void join_component_stack(std::string_view reached, std::span<const std::string> pending, MountCrossing& record);

ScopeWalkResult walk_scope_folders(const RealScope& scope, std::string_view path,
                                   std::span<const std::string> stop_roots);

// The verdict over a scope built on the file-system object: its folder check
// keeps folders out, its listing lists them.
ScopeVerdict classify_with_file_system(const LocalFileSystem& fs, std::span<const std::string> covered,
                                       std::span<const std::string> mounts, std::string_view path);

// Whether a path may be read, judged against a list of excluded folders and
// the remote mount points to keep out of.
enum class ScopeCheck : std::uint8_t {
    InScope = 0,
    Excluded = 1,   // within an excluded folder, refused on the way, or on a remote mount
    Unreadable = 2, // an entry on the way could not be examined
    Invalid = 3,    // not absolute, or not a path the system can be asked about
};
struct ScopeCheckResult {
    ScopeCheck check = ScopeCheck::Invalid;
    std::optional<std::string> real_path; // InScope only
};

// One walk of the path in a fresh scope over the file-system object.
ScopeCheckResult walk_scope_once(const LocalFileSystem& fs, std::span<const std::string> folders,
                                 std::span<const std::string> mounts, std::string_view path);

// The per-file check of batch workers: the remote mount points are read
// once; each path is walked against the folder entries of the exclusion list.
struct ScopeWalker {
    std::vector<std::string> mounts;

    // 0 when the file may be read; any other ScopeCheck skips it.
    std::uint8_t walk(std::span<const std::string> exclusion_entries, std::string_view path) const;
};

} // namespace vorna::core

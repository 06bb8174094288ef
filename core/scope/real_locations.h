// Real locations of roots and folders: the user's folders are written the way
// the user or the settings wrote them, while on disk they may be links,
// differ in letter case or lie on a remote mount. The operations on a given
// scope are members of RealScope; the wrappers here build the standard scope
// over the remote mount table themselves, ask one question and drop it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/scope/real_scope.h"

namespace vorna::core {

// The roots that lie inside the real path, written under the path's own
// text; the path itself when the real path lies within one of the roots.
std::vector<std::string> rebase_onto_root(std::string_view path, std::string_view real,
                                          std::span<const std::string> roots, const SameEntry& same);

RootChange real_root_change_with_mounts(std::string_view path, std::span<const std::string> stop_roots);
std::optional<std::string> real_local_folder_path_with_mounts(std::string_view path,
                                                              std::span<const std::string> stop_roots);
bool same_real_entry_with_mounts(std::string_view a, std::string_view b);
WalkOutcome walk_with_mounts(std::string_view path, std::span<const std::string> stop_roots,
                             const FolderPredicate& may_enter);
std::vector<std::string> rebased_roots_with_mounts(std::string_view path, const WalkOutcome& outcome,
                                                   std::span<const std::string> roots);
// The further roots to treat under an absolute path; empty when no root is absolute.
std::vector<std::string> absolute_roots_walk(std::string_view path, std::span<const std::string> roots);
// The folders whose walk does not meet one of the mount points.
std::vector<std::string> drop_remote_folders(const LocalFileSystem& fs, std::span<const std::string> folders,
                                             std::span<const std::string> mounts);

// Where an excluded folder really lies once links and remote mounts are
// taken into account, with the other excluded entries as stop roots:
// Changed with the location, Same when it is its own location, NotFolder
// when it cannot be resolved.
RootChange real_scope_with_mounts(std::string_view folder, std::span<const std::string> others);
// The resolver of an exclusion list: the folder's real location when it
// differs from its text.
std::optional<std::string> roots_with_mounts(std::string_view folder, std::span<const std::string> others);

} // namespace vorna::core

// What every search of the content index checks before it shows a stored
// row: the hit lies inside the folder searched and outside every excluded
// folder, and the file on disk is still the file that was indexed. A stored
// row is never trusted blindly: the index may lag behind the disk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/index/content_index.h"
#include "core/entry/entry.h"
#include "core/scope/exclusions.h"
#include "core/scope/scope_walk.h"

namespace vorna::content {

// Reads the indexing service's excluded folders under its read lock.
using ServiceExclusionsReader = std::function<std::vector<std::string>()>;

// The exclusion state of one search: the excluded folders in every form known
// (as configured and as resolved), and the name patterns of the list.
struct ScopeExclusions {
    std::vector<std::string> folders;
};

// The searcher's own excluded folders, then the service's, each with the
// places it really lies at (links and mount spellings resolved).
ScopeExclusions excluded_folders(std::span<const std::string> own, const ServiceExclusionsReader& service);

// The exclusions widened by the folder's absolute roots.
ScopeExclusions scope_exclusions(ScopeExclusions exclusions, std::string_view folder);

// The folder in the form index ranges use: its real location in native form,
// or the folder itself in native form when it cannot be walked.
std::string resolve_scope_folder(std::string_view folder, std::span<const std::string> excluded);

// The recorded roots of the index (a failed read gives none), then the folder.
std::vector<std::string> indexed_roots_with(ContentIndex& index, std::string_view folder);

// Judges stored paths against one search's exclusions: an excluded folder,
// a name pattern below the root that holds the path, or a remote mount.
class ResultFilter {
public:
    explicit ResultFilter(const ScopeExclusions& exclusions);

    // The roots under which name patterns are matched; the caller replaces them.
    std::vector<std::string> roots;

    bool is_excluded(std::string_view path) const;

private:
    std::vector<std::string> folders_;
    core::ExcludeRules rules_;
    std::vector<std::string> mounts_;
};

// The file on disk is still the one indexed: reachable without passing an
// excluded folder, a regular file (a link is not), of the stored size, with
// a modification time less than a millisecond from the stored one, readable.
// The entry's size and modified hold the stored values.
bool stamp_matches_file(const core::ScopeWalker& walker, std::span<const std::string> excluded,
                        const core::Entry& entry);

// The checks of stamp_matches_file after its walk, for a caller that has
// walked the path already: a second walk costs a system call or more a hit.
bool stamp_matches_disk(const core::Entry& entry);

// The path is indexed, outside the exclusions, and unchanged on disk.
bool is_indexed_and_current(ContentIndex& index, const core::ScopeWalker& walker, const ScopeExclusions& base,
                            std::string_view path);

// The paths, in order, less those that lie at or under `root`, not at or
// under `other`, and that the root's filter blocks (its second check). On
// this platform nothing is blocked, so every path is kept there.
std::vector<std::string> collect_paths_in_scope(std::span<const std::string> paths, std::string_view root,
                                                std::string_view other, core::ExclusionFilter& filter);

using StringPair = std::pair<std::string, std::string>;

// The pairs of `first` whose key is none of `listed`, then every pair of
// `second`, in order.
std::vector<StringPair> next_unlisted_pair(std::span<const StringPair> first, std::span<const StringPair> second,
                                           std::span<const std::string> listed);

// The first entry that is absolute (or empty), is none of `taken` exactly,
// and equals one of `wanted` once both are case-folded as paths.
std::optional<std::string> first_case_variant(std::span<const std::string> entries,
                                              std::span<const std::string> taken,
                                              std::span<const std::string> wanted);

}  // namespace vorna::content

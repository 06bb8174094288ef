#include "content/search/search_scopes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "content/indexer/folder_lists.h"
#include "core/fs/item_kind.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/path_forms.h"
#include "core/scope/real_locations.h"
#include "core/scope/real_scope.h"
#include "core/scope/root_lists.h"

namespace vorna::content {

ScopeExclusions excluded_folders(std::span<const std::string> own, const ServiceExclusionsReader& service) {
    std::vector<std::string> chained(own.begin(), own.end());
    if (service) std::ranges::move(service(), std::back_inserter(chained));
    const core::RealScope scope = core::RealScope::standard(core::read_mount_points());
    return ScopeExclusions{.folders = crawl_roots(chained, [&](std::string_view folder, std::span<const std::string> others) {
                               return scope.collect_folders(folder, others);
                           })};
}

ScopeExclusions scope_exclusions(ScopeExclusions exclusions, std::string_view folder) {
    exclusions.folders = core::merge_unique_paths(exclusions.folders, core::absolute_roots_walk(folder, exclusions.folders));
    return exclusions;
}

std::string resolve_scope_folder(std::string_view folder, std::span<const std::string> excluded) {
    const core::WalkOutcome walked = core::walk_with_mounts(folder, excluded, [](std::string_view) { return true; });
    return core::native_path(walked.is_real() ? std::string_view(walked.path) : folder);
}

std::vector<std::string> indexed_roots_with(ContentIndex& index, std::string_view folder) {
    auto keys = index.meta_keys_with_prefix("root:");
    std::vector<std::string> roots = keys ? std::move(*keys) : std::vector<std::string>{};
    roots.emplace_back(folder);
    return roots;
}

ResultFilter::ResultFilter(const ScopeExclusions& exclusions) : mounts_(core::read_mount_points()) {
    core::SearchExclusions compiled = core::SearchExclusions::compile(exclusions.folders);
    folders_ = std::move(compiled.folders);
    rules_ = std::move(compiled.rules);
}

bool ResultFilter::is_excluded(std::string_view path) const {
    for (const std::string& folder : folders_) {
        if (core::path_within(path, folder)) return true;
    }
    for (const std::string& mount : mounts_) {
        if (core::path_within(path, mount)) return true;
    }
    if (rules_.empty()) return false;
    return rules_.is_excluded(core::most_specific_root_for(path, roots), path);
}

bool stamp_matches_file(const core::ScopeWalker& walker, std::span<const std::string> excluded,
                        const core::Entry& entry) {
    if (walker.walk(excluded, entry.path) == static_cast<std::uint8_t>(core::ScopeCheck::Excluded)) return false;
    return stamp_matches_disk(entry);
}

bool stamp_matches_disk(const core::Entry& entry) {
    if (entry.path.find('\0') != std::string::npos) return false;
    struct stat status {};
    if (::lstat(entry.path.c_str(), &status) != 0) return false;
    if ((status.st_mode & S_IFMT) != S_IFREG) return false;
    if (!entry.size || *entry.size != static_cast<std::uint64_t>(status.st_size)) return false;
    const double on_disk = core::epoch_seconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec).value_or(0.0);
    if (!entry.modified || !(std::fabs(*entry.modified - on_disk) < 0.001)) return false;
    return ::access(entry.path.c_str(), R_OK) == 0;
}

bool is_indexed_and_current(ContentIndex& index, const core::ScopeWalker& walker, const ScopeExclusions& base,
                            std::string_view path) {
    auto stamp = index.file_stamp(path);
    if (!stamp || !*stamp) return false;
    const ScopeExclusions exclusions = scope_exclusions(base, path);
    ResultFilter filter(exclusions);
    auto keys = index.meta_keys_with_prefix("root:");
    filter.roots = keys ? std::move(*keys) : std::vector<std::string>{};
    if (filter.is_excluded(path)) return false;
    return stamp_matches_file(walker, exclusions.folders,
                              indexed_file_entry(path, (*stamp)->size, (*stamp)->modified));
}

std::vector<std::string> collect_paths_in_scope(std::span<const std::string> paths, std::string_view root,
                                                std::string_view other, core::ExclusionFilter& filter) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const bool dropped = core::path_key_within(path, root) && !core::path_key_within(path, other) &&
                             filter.verdict(path) == core::ExclusionVerdict::Blocked;
        if (!dropped) kept.push_back(path);
    }
    return kept;
}

std::vector<StringPair> next_unlisted_pair(std::span<const StringPair> first, std::span<const StringPair> second,
                                           std::span<const std::string> listed) {
    std::vector<StringPair> pairs;
    for (const StringPair& pair : first) {
        if (std::ranges::find(listed, pair.first) == listed.end()) pairs.push_back(pair);
    }
    pairs.insert(pairs.end(), second.begin(), second.end());
    return pairs;
}

std::optional<std::string> first_case_variant(std::span<const std::string> entries,
                                              std::span<const std::string> taken,
                                              std::span<const std::string> wanted) {
    std::vector<std::string> folded_wanted;
    for (const std::string& path : wanted) folded_wanted.push_back(core::fold_path_case(path));
    for (const std::string& entry : entries) {
        if (!entry.empty() && !entry.starts_with('/')) continue;
        if (std::ranges::find(taken, entry) != taken.end()) continue;
        if (std::ranges::find(folded_wanted, core::fold_path_case(entry)) != folded_wanted.end()) return entry;
    }
    return std::nullopt;
}

}  // namespace vorna::content

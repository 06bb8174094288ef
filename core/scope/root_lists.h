// Ordered lists of folders (indexed roots, exclusions, the folders a search
// covers) and the small edits and questions on them. Order is kept by every
// operation; where duplicates are dropped the first occurrence wins.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// Each entry trimmed, in native form with separator runs collapsed; empty
// results and byte-equal repeats left out.
std::vector<std::string> normalize_root_list(std::span<const std::string> list);

// Appends the path without its trailing separators unless that is empty or
// already in the list (`path_text_eq`); returns whether it was appended.
bool push_unique_path(std::vector<std::string>& list, std::string_view path);

// Removes every entry `path_text_eq` to the path without its trailing
// separators; returns whether anything was removed.
bool remove_path(std::vector<std::string>& list, std::string_view path);

// The list without later duplicates (`same_path_text`), first ones kept in order.
std::vector<std::string> dedup_paths(std::span<const std::string> list);

// a, then the entries of b not yet byte-equal to one already there.
std::vector<std::string> merge_unique_paths(std::span<const std::string> a, std::vector<std::string> b);

// Every entry of each list is `path_text_eq` to one of the other; lengths
// and order do not matter.
bool same_root_set(std::span<const std::string> a, std::span<const std::string> b);

// The user changed a folder list from old to edited while the stored list
// became base: base with the additions and removals of the edit applied;
// none when that holds the same paths as edited.
std::optional<std::vector<std::string>> merged_folder_edit(std::span<const std::string> base,
                                                           std::span<const std::string> old,
                                                           std::span<const std::string> edited);

// The root with the most components that holds the path (on path keys), the
// later one on a tie; "/" when none does.
std::string most_specific_root_for(std::string_view path, std::span<const std::string> roots);

// The entries strictly below base (or below second_base, when given),
// written below base; entries equal to a base or outside both left out.
std::vector<std::string> rebase_descendants(std::string_view base, std::optional<std::string_view> second_base,
                                            std::span<const std::string> list);

// The entries below the folder, written below the folder, and those below
// its real path (when it has one), written below that.
std::vector<std::string> descendants_under(std::string_view folder, std::span<const std::string> list);

// The names of the entries that are direct children of base; repeats kept.
std::vector<std::string> direct_child_names(std::string_view base, std::span<const std::string> list);

} // namespace vorna::core

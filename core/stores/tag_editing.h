// What the Tags editor does with a selection of items: the tags all or some
// of them carry, the names to offer, and additions and removals applied to
// every item with a read-back check that the store really holds them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/tag_store.h"

namespace vorna::core {

inline constexpr std::string_view tags_not_saved_text = "태그를 저장하지 못했습니다.";

struct TagTally {
    std::vector<std::string> on_all;  // carried by every item
    std::vector<std::string> on_some; // carried by some but not all
    bool operator==(const TagTally&) const = default;
};

struct TagFailure {
    std::string path;
    std::string message;
    bool operator==(const TagFailure&) const = default;
};

// Cleans the names to add, then per path reads, changes, writes and reads
// back under one process-wide lock. Every path is tried; the failures come
// in path order.
std::vector<TagFailure> apply_tag_changes(TagSource& source, std::span<const std::string> paths,
                                          std::span<const std::string> add, std::span<const std::string> remove);
// Tags compared folded, spelled as first met, sorted naturally.
TagTally tags_of_selection(const TagSource& source, std::span<const std::string> paths);
// The given names, then the known ones, then the English colour names,
// each folded name once.
std::vector<std::string> tag_suggestions(const TagSource& source, std::span<const std::string> first);

} // namespace vorna::core

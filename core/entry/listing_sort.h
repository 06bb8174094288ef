#pragma once
// The order of a listing: folders first, then by one column in either
// direction with missing values last, ties by the natural order of the title.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/entry/column_kind.h"
#include "core/entry/entry.h"

namespace vorna::core {

// The tag names of items, keyed by `path_key` of the item's path.
using TagsByPathKey = std::unordered_map<std::string, std::vector<std::string>>;

// Runs work(item) for every item below `count`, maybe on several threads at
// once, and returns once every call has returned; the calls of different
// items touch different data. Empty: the caller's own thread runs them in turn.
using SpreadWork = std::function<void(std::size_t count, const std::function<void(std::size_t item)>& work)>;

// Sorts in place and stably; `ascending` false reverses the column's values
// but never the folders-first rule, the place of missing values or the title
// tie-break.
void sort_entries(std::vector<Entry>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags);

// The same order over pointers to entries, so that no entry is moved. The
// texts' natural keys are made and sorted on the threads `spread` gives.
void sort_entry_refs(std::vector<const Entry*>& entries, ColumnKind column, bool ascending, const TagsByPathKey& tags,
                     const SpreadWork& spread = {});

// The position of each text among the distinct texts in natural order (equal
// texts share a rank; an absent text gets 0). Each distinct text is folded once.
// The ranks follow `natural_compare`, whether or not the work is spread.
std::vector<std::uint32_t> natural_ranks(std::span<const std::optional<std::string_view>> texts,
                                         const SpreadWork& spread = {});

// Two entries of one folder inside an archive: folders first, then the
// lower-cased last path components byte by byte.
std::strong_ordering archive_entry_order(std::string_view path_a, bool folder_a, std::string_view path_b,
                                         bool folder_b);

// Raw bytes, byte by byte, the shorter first.
std::strong_ordering name_bytes_order(std::string_view a, std::string_view b);

// Like `name_bytes_order` after decoding each name as UTF-8 with every
// invalid sequence replaced by U+FFFD.
std::strong_ordering lossy_name_order(std::string_view a, std::string_view b);

}  // namespace vorna::core

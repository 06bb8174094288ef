// The tags of a listing's entries, gathered on a thread of their own and
// waited for at most a few seconds, so that a slow tag source or a stalled
// file system never holds up the listing: what has arrived by then goes
// with it. Mount points are never looked up, and at most four lookup threads
// run in the process at once; a listing that would need a fifth gets no tags.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/stores/tag_store.h"

namespace vorna::core {

inline constexpr std::chrono::seconds tag_lookup_wait{3};
inline constexpr std::size_t max_tag_lookup_threads = 4;
inline constexpr std::string_view tag_lookup_thread_name = "vorna-tag-lookup";

// Starts `work` on a new thread, detached; false when no thread could be started.
using TagLookupThreadStart = std::function<bool(std::function<void()> work)>;

struct TagLookupSettings {
    std::chrono::milliseconds wait = tag_lookup_wait;
    // None: the remote mount points of the kernel's table, read at the start.
    std::optional<std::vector<std::string>> mount_points;
    TagLookupThreadStart start_thread; // none: a named, detached std::thread
};

// Tags by path key of the entries that have any; never fails.
TagsByPathKey lookup_entry_tags(std::span<const Entry> entries, std::shared_ptr<const TagSource> source,
                                const TagLookupSettings& settings = {});

// The path's tags unless another lookup is asking for the same path right
// now, which answers at once with EWOULDBLOCK.
std::expected<std::vector<std::string>, StoreError> run_exclusive_lookup(const TagSource& source,
                                                                         std::string_view path);

// How many lookup threads run now.
std::size_t tag_lookups_running();

} // namespace vorna::core

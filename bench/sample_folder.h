// A large folder's entries for benchmarks: distinct realistic names (see
// realistic_names.h) with their kinds, every 17th entry a folder, sizes and
// times spread out, and (when asked) every 23rd entry hidden.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/realistic_names.h"
#include "core/entry/entry.h"
#include "core/text/kind_names.h"

namespace vorna::bench {

inline std::vector<core::Entry> sample_folder_entries(const std::string& folder, std::size_t count,
                                                      bool some_hidden = false) {
    const std::vector<std::string> names = realistic_names(count);
    std::vector<core::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool is_folder = i % 17 == 0;
        core::Entry entry = core::Entry::make(folder + "/" + names[i], !is_folder);
        entry.kind_label = core::kind_text_id(entry.name(), !is_folder);
        if (!is_folder) entry.size = (i * 104729) % 50'000'000;
        entry.modified = 1.7e9 - static_cast<double>((i * 3571) % 30'000'000);
        entry.hidden = entry.hidden || (some_hidden && i % 23 == 0);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vorna::bench

// A large folder's entries for benchmarks: mixed Latin and Hangul names with
// numbers, eight extensions, every 17th entry a folder, sizes and times
// spread out, and (when asked) every 23rd entry hidden.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/entry/entry.h"

namespace vorna::bench {

inline std::vector<core::Entry> sample_folder_entries(const std::string& folder, std::size_t count,
                                                      bool some_hidden = false) {
    static const char* const stems[] = {"report", "Photo", "notes", "사진", "Backup", "draft", "invoice", "영수증"};
    static const char* const extensions[] = {".pdf", ".jpg", ".txt", ".png", ".zip", ".docx", ".md", ".mp4"};
    std::vector<core::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool is_folder = i % 17 == 0;
        const std::string name =
            fmt::format("{} {}{}", stems[i % 8], (i * 7919) % count, is_folder ? "" : extensions[(i / 8) % 8]);
        core::Entry entry = core::Entry::make(folder + "/" + name, !is_folder);
        if (!is_folder) entry.size = (i * 104729) % 50'000'000;
        entry.modified = 1.7e9 - static_cast<double>((i * 3571) % 30'000'000);
        entry.hidden = some_hidden && i % 23 == 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vorna::bench

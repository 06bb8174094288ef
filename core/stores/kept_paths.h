// cleanup-kept.json: the paths the user chose to keep out of the cleanup
// tool's results, oldest first.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::size_t max_kept_paths = 20'000;

struct Kept {
    std::vector<std::string> paths;
    bool operator==(const Kept&) const = default;
};

inline auto json_form(json::Of<Kept>) {
    return json::record<Kept>("struct Kept", json::field("paths", &Kept::paths));
}

// The stored list as it stands; empty when the file is missing or does not read.
std::vector<std::string> load_kept_paths(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> write_kept_paths(const std::filesystem::path& path, const Kept& kept);

// Appends the chosen paths not yet kept (by path key), then drops the oldest
// so that at most 20,000 remain.
void add_kept_paths(std::vector<std::string>& kept, std::span<const std::string> chosen);

} // namespace vorna::core

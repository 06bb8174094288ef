// shelf.json: the paths of the items on the file shelf, in shelf order.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view shelf_save_failed_text = "보관함을 저장하지 못함: ";

struct Shelf {
    std::vector<std::string> files;
    bool operator==(const Shelf&) const = default;
};

inline auto json_form(json::Of<Shelf>) {
    return json::record<Shelf>("struct Shelf", json::field("files", &Shelf::files, json::record_default));
}

// The shelf's list; empty when the file is missing or does not read.
std::vector<std::string> load_shelf(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> write_shelf(const std::filesystem::path& path, const Shelf& shelf);

} // namespace vorna::core

// recents.json: the items the user opened lately, newest first.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view recents_save_failed_text = "최근 항목을 기록하지 못함: ";

inline constexpr std::uint64_t default_recents_limit = 200;

struct Recent {
    std::string path;
    double time = 0; // seconds since the Unix epoch
    bool operator==(const Recent&) const = default;
};

struct Recents {
    std::vector<Recent> items;
    std::uint64_t limit = default_recents_limit;

    // Puts the path first with the time, drops the items that name the same
    // path (by path key) and keeps at most `limit` items (one when it is 0).
    void touch(std::string_view path, double time);

    // Keeps the items whose path the predicate accepts, in their order.
    void retain(const std::function<bool(std::string_view path)>& keep);

    bool operator==(const Recents&) const = default;
};

inline auto json_form(json::Of<Recent>) {
    return json::record<Recent>("struct Recent", json::field("path", &Recent::path), json::field("time", &Recent::time));
}

inline auto json_form(json::Of<Recents>) {
    return json::record<Recents>("struct Recents", json::field("items", &Recents::items, json::record_default),
                                 json::field("limit", &Recents::limit, json::record_default));
}

// The record, or no items and limit 200 when the file is missing or does not read.
Recents load_recents(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A path without a folder (a bare file name, a root) fails
// with "저장 폴더가 없음". A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> save_recents(const std::filesystem::path& path, const Recents& recents);

// Records a visit at the time given: load, touch, save. A failed save is also
// printed on standard error ("최근 항목을 기록하지 못함: " and the error).
std::expected<void, StoreError> record_recent_visit(const std::filesystem::path& path, std::string_view item,
                                                    double time);

} // namespace vorna::core

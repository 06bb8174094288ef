// Stores that load their defaults when their file cannot be read would, on
// their next write, replace the user's data without a word. Before such a
// write the unreadable file is moved aside to a hidden name beside it
// (".tags.json.unreadable", or ".tags.json.unreadable.2" and up when that is
// taken) and one line on standard error says where it went.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/store/json_store.h"
#include "core/store/store_error.h"

namespace vorna::core {

// Moves the store file to its backup name without replacing anything there;
// returns the backup's path. `why`, when given, ends the line on standard error.
std::expected<std::filesystem::path, StoreError> move_unreadable_aside(const std::filesystem::path& store,
                                                                       std::string_view why = {});

// Moves the store file aside when it exists and does not read as T; nothing
// happens to a missing or readable file.
template <class T> std::expected<void, StoreError> set_aside_if_unreadable(const std::filesystem::path& store) {
    if (load_json_file<T>(store)) return {};
    auto moved = move_unreadable_aside(store);
    if (!moved) return std::unexpected(std::move(moved.error()));
    return {};
}

// `write_json_file_atomic`, after setting an unreadable file aside, for a
// caller that holds the store's lock. When the file cannot be set aside,
// nothing is written and that error is returned.
template <class T>
std::expected<void, StoreError> write_store_keeping_unreadable(const JsonFileLock&, const std::filesystem::path& store,
                                                               const T& record) {
    if (auto aside = set_aside_if_unreadable<T>(store); !aside) return aside;
    return write_json_file_atomic(store, record);
}

// The same under the store's lock, taken here.
template <class T>
std::expected<void, StoreError> write_store_keeping_unreadable(const std::filesystem::path& store, const T& record) {
    auto lock = lock_json_file(store);
    if (!lock) return std::unexpected(std::move(lock.error()));
    return write_store_keeping_unreadable(*lock, store, record);
}

// One read-modify-write of a store that several windows or programs change:
// under the store's lock, the stored record (its defaults when the file is
// missing or does not read) is changed and written back, an unreadable file
// set aside first. Gives the record written.
template <class T, class Change>
std::expected<T, StoreError> change_store_keeping_unreadable(const std::filesystem::path& store, Change&& change) {
    auto lock = lock_json_file(store);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto loaded = load_json_file<T>(store);
    T record = loaded && *loaded ? std::move(**loaded) : T{};
    change(record);
    if (auto written = write_store_keeping_unreadable(*lock, store, record); !written)
        return std::unexpected(std::move(written.error()));
    return record;
}

} // namespace vorna::core

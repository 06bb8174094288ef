// The store every state file goes through.
//  - load_json_file: a missing file is nothing, not an error; anything else
//    that cannot be read or does not read as the record is an error. Only a
//    regular file (a link to one is followed) of at most 64 MiB is read.
//  - write_json_file_atomic: writes the record as pretty JSON to a hidden
//    temporary file of its own beside the store (".name.<pid>.<n>.tmp", made
//    exclusively), flushes it to the disk and renames it over the store, so a
//    reader sees the old document or the new one, never a mix. Missing parent
//    folders are made.
//  - lock_json_file: serialises read-modify-write cycles of stores that
//    several windows change, through an advisory lock on ".name.lock" beside
//    the store, between threads and between processes alike. A waiter sleeps
//    in the kernel's queue and is let in before the holder can lock again.
//    Hold the guard across load, change and write.
#pragma once

#include <chrono>
#include <expected>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/json_form.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::size_t max_store_file_size = std::size_t{64} << 20;

// The whole file, or nothing when it does not exist. Anything but a regular
// file, or a file over the size limit, is an error, found without waiting.
std::expected<std::optional<std::string>, StoreError> read_store_text(const std::filesystem::path& path);

// Replaces the store with text by the temporary-file-and-rename steps.
std::expected<void, StoreError> write_store_text(const std::filesystem::path& path, std::string_view text);

// A reader or writer error as a store error (kind other, the error's text).
StoreError json_store_error(const json::JsonError& error);

// The store's folder, made when missing: fails with "저장 폴더가 없음" when the
// path has no parent (empty or a root).
std::expected<void, StoreError> make_store_folder(const std::filesystem::path& path);

template <class T> std::expected<std::optional<T>, StoreError> load_json_file(const std::filesystem::path& path) {
    auto text = read_store_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::optional<T>();
    auto record = json::from_json_slice<T>(**text);
    if (!record) return std::unexpected(json_store_error(record.error()));
    return std::optional<T>(std::move(*record));
}

template <class T>
std::expected<void, StoreError> write_json_file_atomic(const std::filesystem::path& path, const T& record) {
    if (auto made = make_store_folder(path); !made) return made;
    auto text = json::to_json_pretty(record);
    if (!text) return std::unexpected(json_store_error(text.error()));
    return write_store_text(path, *text);
}

// Holds a store's lock: the advisory lock on the lock file, open on a file
// of its own. Releasing it (or ending the process) frees it.
class JsonFileLock {
public:
    JsonFileLock(JsonFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    JsonFileLock& operator=(JsonFileLock&& other) noexcept;
    JsonFileLock(const JsonFileLock&) = delete;
    JsonFileLock& operator=(const JsonFileLock&) = delete;
    ~JsonFileLock() { release(); }

private:
    friend std::expected<JsonFileLock, StoreError> lock_json_file_within(const std::filesystem::path& path,
                                                                         std::chrono::nanoseconds limit);
    explicit JsonFileLock(int fd) : fd_(fd) {}
    void release();

    int fd_ = -1;
};

inline constexpr std::chrono::seconds store_lock_limit{5};

// Takes the store's lock, waiting while another thread or process holds it;
// gives up with "다른 창이 이 파일을 쓰는 중입니다" once more than 5 seconds
// have passed. The wait is cut short by a timer signal (SIGRTMIN + 6, kept
// for this) sent to the waiting thread alone.
std::expected<JsonFileLock, StoreError> lock_json_file(const std::filesystem::path& path);
// The same with another limit.
std::expected<JsonFileLock, StoreError> lock_json_file_within(const std::filesystem::path& path,
                                                              std::chrono::nanoseconds limit);

} // namespace vorna::core

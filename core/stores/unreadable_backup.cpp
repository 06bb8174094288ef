#include "core/stores/unreadable_backup.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>

#include <fmt/format.h>

namespace vorna::core {

namespace {

// A backup already there is never replaced: an earlier unreadable file may
// hold what the user is missing too.
constexpr int max_backups = 1000;

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    return false;
}

} // namespace

std::expected<std::filesystem::path, StoreError> move_unreadable_aside(const std::filesystem::path& store,
                                                                         std::string_view why) {
    const auto base = "." + store.filename().string() + ".unreadable";
    for (int n = 1; n <= max_backups; ++n) {
        auto backup = store.parent_path() / (n == 1 ? base : fmt::format("{}.{}", base, n));
        int error = 0;
        if (rename_no_replace(store, backup, error)) {
            if (why.empty()) {
                fmt::print(stderr, "읽을 수 없는 저장 파일을 옮겨 둠: {} -> {}\n", store.string(), backup.string());
            } else {
                fmt::print(stderr, "읽을 수 없는 저장 파일을 옮겨 둠: {} -> {}: {}\n", store.string(), backup.string(), why);
            }
            return backup;
        }
        if (error != EEXIST) return std::unexpected(StoreError::os(error));
    }
    return std::unexpected(StoreError::os(EEXIST));
}

} // namespace vorna::core

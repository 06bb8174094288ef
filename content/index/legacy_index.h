// What the earlier application's content index covered, read from its own
// SQLite database without disturbing it: that application may still have it
// open and be writing. A database without unmerged log is opened immutable;
// one with a log is copied (both files) into a private folder and read there
// when neither file changed during the copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/sqlite/connection.h"
#include "core/json/json_value.h"

namespace vorna::content {

inline constexpr std::string_view legacy_index_too_large_text = "합치지 않은 기록이 있는 큰 색인 DB라 이번에는 읽지 않음";
inline constexpr std::string_view legacy_index_changed_text = "복사하는 동안 기존 앱이 색인 DB를 바꿔 다음에 다시 읽음";
// A database with a pending log is copied only up to this size.
inline constexpr std::uint64_t legacy_index_copy_limit = 0x20000000;

struct LegacyIndexSettings {
    std::vector<std::string> roots;
    std::vector<std::string> excluded;
    std::uint8_t live = 2; // 1 on, 0 off, 2 not said
    friend bool operator==(const LegacyIndexSettings&, const LegacyIndexSettings&) = default;
};

// When, how large and how a file begins: taken before and after a copy.
struct FileFingerprint {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    std::uint64_t size = 0;
    std::string head; // the first 32 bytes
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};
std::optional<FileFingerprint> file_fingerprint(const std::filesystem::path& path);

// The "file:" URI of a path: " ", "#", "%", "?" and "\" escaped.
std::string sqlite_file_uri(std::string_view path);

// The string elements of the array under key of a JSON object.
std::vector<std::string> legacy_settings_field(const core::json::JsonValue& value, std::string_view key);
// The settings JSON of row 1 of the configuration table; none without it.
IndexResult<std::optional<std::string>> read_legacy_settings(Connection& connection);

// The folders of the "roots" table of the earlier macOS index.
IndexResult<std::vector<std::string>> import_legacy_index_roots(const std::filesystem::path& database,
                                                                std::uint64_t copy_limit = legacy_index_copy_limit);

// The settings of the earlier Windows index; none without a settings row;
// failures as their display texts.
std::expected<std::optional<LegacyIndexSettings>, std::string>
import_legacy_index(const std::filesystem::path& database, std::uint64_t copy_limit = legacy_index_copy_limit);

} // namespace vorna::content

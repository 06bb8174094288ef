// The index progress files: each explorer process publishes the progress of
// its index runs as "index-progress-<pid>-<n>.json" in the explorer folder,
// so other windows and processes can show it. Only the writing process
// replaces its file; readers skip files that do not load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/text/ui_language.h"

namespace vorna::core {

enum class ProgressState : std::uint8_t { waiting = 0, scanning = 1, finding = 2, indexing = 3, done = 4, paused = 5 };

// The progress of one folder. Only the members of its state are stored:
// finding (found, read), indexing (done, total, current), done (files).
struct FolderProgress {
    ProgressState state = ProgressState::waiting;
    std::uint64_t found = 0;
    std::uint64_t read = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::string current;
    std::uint64_t files = 0;

    bool operator==(const FolderProgress&) const = default;
};

struct ProgressFolder {
    std::string path;
    FolderProgress progress;
    bool operator==(const ProgressFolder&) const = default;
};

struct ProgressFile {
    std::uint64_t updated_ms = 0;
    std::vector<ProgressFolder> folders; // in the writer's order
    bool operator==(const ProgressFile&) const = default;
};

inline constexpr std::uint64_t max_progress_file_size = 1024 * 1024;

std::string progress_file_name(std::uint32_t pid, std::uint64_t number);

struct ProgressFileName {
    std::uint32_t pid = 0;
    std::uint64_t number = 0;
};
// The two numbers of a progress file name; none unless formatting them again
// gives the same name (no sign, no leading zero, nothing missing).
std::optional<ProgressFileName> parse_progress_file_name(std::string_view name);

struct ProgressFileEntry {
    std::filesystem::path path;
    std::uint32_t pid = 0;
};
// The progress files in a folder: well-named regular files of at most 1 MiB.
// An unreadable folder gives none.
std::vector<ProgressFileEntry> list_progress_files(const std::filesystem::path& folder);

// The line shown for one folder.
std::string folder_progress_text(const FolderProgress& progress, UiLanguage language);
// "Updating index", with the count of newly read documents when there are any.
std::string index_update_text(UiLanguage language, std::uint64_t read);

// A progress object: "state" first, then that state's members.
struct FolderProgressForm {
    std::expected<FolderProgress, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const FolderProgress& progress) const;
};
inline auto json_form(json::Of<FolderProgress>) { return FolderProgressForm{}; }

// One folder as the pair [path, progress].
struct ProgressFolderForm {
    std::expected<ProgressFolder, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const ProgressFolder& folder) const;
};
inline auto json_form(json::Of<ProgressFolder>) { return ProgressFolderForm{}; }

} // namespace vorna::core

namespace vorna::core::json {

// "folders" is written as an array of pairs; an object of path members is
// read too.
template <> struct JsonForm<std::vector<ProgressFolder>> {
    static constexpr bool built_in = true;
    std::expected<std::vector<ProgressFolder>, JsonError> read(const JsonValue& value) const;
    void write(JsonWriter& writer, const std::vector<ProgressFolder>& folders) const;
};

} // namespace vorna::core::json

namespace vorna::core {

inline auto json_form(json::Of<ProgressFile>) {
    return json::record<ProgressFile>("struct ProgressFile", json::field("updated_ms", &ProgressFile::updated_ms),
                                      json::field("folders", &ProgressFile::folders));
}

} // namespace vorna::core

// The index progress files: each explorer process publishes the progress of
// its index runs as "index-progress-<pid>-<n>.json" in the explorer folder,
// so other windows and processes can show it. Only the writing process
// replaces its file; readers skip files that do not load.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"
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
// Unfinished progress older than this is stale; "done" stays true.
inline constexpr std::uint64_t progress_fresh_ms = 20'000;
// Files of other processes untouched for a day are cleared away.
inline constexpr std::uint64_t progress_file_max_age_ms = 86'400'000;
inline constexpr std::uint64_t progress_refresh_busy_ms = 2'500;
inline constexpr std::uint64_t progress_refresh_idle_ms = 300'000;

std::string progress_file_name(std::uint32_t pid, std::uint64_t number);

// The number of a new explorer window's progress file: 1 for the first
// window of the process, one more for each later one.
std::uint64_t next_progress_window_number();

struct ProgressFileName {
    std::uint32_t pid = 0;
    std::uint64_t number = 0;
};
// The two numbers of a progress file name; none unless formatting them again
// gives the same name (no sign, no leading zero, nothing missing).
std::optional<ProgressFileName> parse_progress_file_name(std::string_view name);

struct ProgressFileRef {
    std::filesystem::path path;
    std::uint32_t pid = 0;
    bool operator==(const ProgressFileRef&) const = default;
};

// The next entry of the folder that is a progress file (a well-named regular
// file, not a link, of at most 1 MiB); none at the end. The iterator moves
// past it; entries whose type or size cannot be read are passed over.
std::optional<ProgressFileRef> next_progress_file(std::filesystem::directory_iterator& entries);
// The progress files in a folder, by path; an unreadable folder gives none.
std::vector<ProgressFileRef> list_progress_files(const std::filesystem::path& folder);
std::size_t count_progress_files(const std::filesystem::path& folder);

// A progress file as another process left it: none when it is missing, is
// not a regular file (links are not followed), is over 1 MiB or does not
// read. The writer renames whole files into place, so this never sees half.
std::optional<ProgressFile> load_progress_file(const std::filesystem::path& path);

// Stores the record by the store's atomic steps; no lock, as only the
// owning window writes its file.
std::expected<void, StoreError> write_progress_file(const ProgressFile& record, const std::filesystem::path& path);

struct ProgressRefresh {
    bool written = false;
    std::expected<void, StoreError> result;
};
// Rewrites the unchanged list with a new time once it is 2.5 s old while a
// folder is unfinished, or 5 minutes old when all are done (or none are left).
ProgressRefresh refresh_progress_file(const std::filesystem::path& path, std::span<const ProgressFolder> folders,
                                      std::uint64_t since_last_write_ms, std::uint64_t now_ms);

// Deletes the progress files of other processes last written more than
// max_age_ms ago. Files of own_pid and files that do not load stay; a
// failed delete is ignored.
void prune_progress_files(const std::filesystem::path& folder, std::uint64_t now_ms, std::uint64_t max_age_ms,
                          std::uint32_t own_pid);

// The real-time clock in milliseconds since the epoch; 0 before it.
std::uint64_t now_millis();

using ProgressByFolder = std::map<std::string, FolderProgress>;

// The file's progress of each root (`path_text_eq`, first entry wins), kept
// when the file is at most 20 s old or the progress is "done".
ProgressByFolder progress_for_roots(const ProgressFile& file, std::span<const std::string> roots,
                                    std::uint64_t now_ms);

// Every progress file of the folder merged: per root the most active state
// wins (indexing, then scanning or finding, waiting, paused, done), and on a
// tie the newer file.
ProgressByFolder merged_folder_progress(const std::filesystem::path& folder, std::span<const std::string> roots,
                                        std::uint64_t now_ms);

// The line shown for one folder.
std::string folder_progress_text(const FolderProgress& progress, UiLanguage language);
// "Updating index", with the count of newly read documents when there are any.
std::string index_update_text(UiLanguage language, std::uint64_t read);
// The second line of an index card under headline: none when it would only
// repeat the headline; the current item when the headline already gives the
// count; otherwise the folder's progress line.
std::optional<std::string> folder_progress_detail(UiLanguage language, std::string_view headline,
                                                  const FolderProgress& progress);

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

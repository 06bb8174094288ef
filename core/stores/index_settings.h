// index-settings.json: which folders the content index covers, what it
// leaves out, and its switches. Several windows change it, each through a
// locked three-way merge of its own edits into what the file holds.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

// Names left out wherever they occur, until the user changes the list.
std::vector<std::string> builtin_index_patterns();

struct IndexSettingsChange;

// The exclusion list cut by the form of its entries.
struct ExclusionsByForm {
    std::vector<std::string> folders;
    std::vector<std::string> patterns;
    bool operator==(const ExclusionsByForm&) const = default;
};

struct IndexSettings {
    std::vector<std::string> folders;
    std::vector<std::string> excluded;
    std::vector<std::string> patterns = builtin_index_patterns();
    bool live = true;
    bool onboarded = false;
    bool semantic_prompt_off = false;

    static IndexSettings defaults() { return {}; }

    // The excluded folders followed by the patterns.
    std::vector<std::string> exclusion_list() const;
    // The exclusion list split by form, whichever list an entry is stored in.
    ExclusionsByForm exclusions_by_form() const;
    // Splits one list of exclusions into folders and patterns, keeping order
    // and repeats; returns the number of excluded folders.
    std::size_t set_exclusions(std::span<const std::string> entries);
    // Adds one entry to the list of its form unless it is empty or already
    // there (`path_text_eq`); returns whether it was added.
    bool add_exclusion(std::string_view entry);

    // The file, or the defaults when it is missing; an unreadable file is an error.
    static std::expected<IndexSettings, StoreError> load_or_default(const std::filesystem::path& path);

    // What a window holding current would have to apply to reach loaded.
    static IndexSettingsChange changes_from(const IndexSettings& current, const IndexSettings& loaded);

    // Merges what the window changed between base and current into the file,
    // under the store lock, and writes it. A missing file starts from the
    // defaults; a file that cannot be read is left alone and its error given.
    static std::expected<IndexSettings, StoreError>
    update_locked(const std::filesystem::path& path, const IndexSettings& base, const IndexSettings& current);

    bool operator==(const IndexSettings&) const = default;
};

// What changed in the file since a window last looked.
struct IndexSettingsChange {
    std::vector<std::string> removed_folders; // the window's folders the file no longer holds
    std::vector<std::string> added_folders;   // the file's folders the window does not hold yet
    std::optional<std::vector<std::string>> exclusions; // the file's list, when it holds other entries
    std::optional<bool> live;                           // the file's flag, when it differs
    bool operator==(const IndexSettingsChange&) const = default;
};

// An exclusion naming a folder rather than a name pattern: empty, starting
// with "/", or at least two bytes starting with an ASCII letter and ":" or
// with two backslashes. An empty entry is stored with the folders, where the
// exclusion rules ignore it.
bool is_folder_path_entry(std::string_view entry);

// The text of the exclusion field made into an entry: trimmed and in NFC; a
// folder path kept as typed; a pattern without empty segments. None when
// nothing is left, when a segment is "." or "..", or when it is only stars.
std::optional<std::string> normalize_exclusion_input(std::string_view text);

// Applies to target what changed from old to new: entries new gained are
// pushed (`push_unique_path`), then entries it lost are removed.
void merge_path_list_change(std::vector<std::string>& target, std::span<const std::string> old,
                            std::span<const std::string> next);

// The first list as it is, then each path of the second that the result does
// not hold yet (`path_text_eq`).
std::vector<std::string> union_paths(std::span<const std::string> first, std::span<const std::string> second);

inline std::expected<IndexSettings, StoreError> load_index_settings_or_default(const std::filesystem::path& path) {
    return IndexSettings::load_or_default(path);
}

inline auto json_form(json::Of<IndexSettings>) {
    return json::record<IndexSettings>(
        "struct IndexSettings", json::field("folders", &IndexSettings::folders, json::record_default),
        json::field("excluded", &IndexSettings::excluded, json::record_default),
        json::field("patterns", &IndexSettings::patterns, json::record_default),
        json::field("live", &IndexSettings::live, json::record_default),
        json::field("onboarded", &IndexSettings::onboarded, json::record_default),
        json::field("semantic_prompt_off", &IndexSettings::semantic_prompt_off, json::record_default));
}

} // namespace vorna::core

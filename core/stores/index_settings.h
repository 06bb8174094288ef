// index-settings.json: which folders the content index covers, what it
// leaves out, and its switches. Several windows change it, each through a
// locked three-way merge of its own edits into what the file holds.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

// Names left out wherever they occur, until the user changes the list.
std::vector<std::string> builtin_index_patterns();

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
    // Splits one list of exclusions into folders and patterns; returns the
    // number of excluded folders.
    std::size_t set_exclusions(std::span<const std::string> entries);

    // Merges what the window changed between base and current into the file,
    // under the store lock, and writes it. A missing file starts from the
    // defaults; a file that cannot be read is left alone and its error given.
    static std::expected<IndexSettings, StoreError>
    update_locked(const std::filesystem::path& path, const IndexSettings& base, const IndexSettings& current);

    bool operator==(const IndexSettings&) const = default;
};

// An exclusion naming a folder rather than a name pattern: starts with "/",
// or is at least two characters starting with a letter and ":" or with "\\".
bool is_excluded_folder_entry(std::string_view entry);

// The file, or the defaults when it is missing; an unreadable file is an error.
std::expected<IndexSettings, StoreError> load_index_settings_or_default(const std::filesystem::path& path);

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

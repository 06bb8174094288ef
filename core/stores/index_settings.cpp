#include "core/stores/index_settings.h"

#include <algorithm>

#include "core/store/json_store.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"

namespace vorna::core {

namespace {

bool contains_path(std::span<const std::string> list, std::string_view path) {
    return std::ranges::any_of(list, [&](const std::string& entry) { return path_text_eq(entry, path); });
}

// Applies to the file's list what the window changed from base to current.
void merge_list(std::vector<std::string>& file, std::span<const std::string> base, std::span<const std::string> current) {
    for (const auto& entry : current) {
        if (!contains_path(base, entry)) push_unique_path(file, entry);
    }
    for (const auto& entry : base) {
        if (!contains_path(current, entry)) remove_path(file, entry);
    }
}

void merge_switch(bool& file, bool base, bool current) {
    if (current != base) file = current;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

std::vector<std::string> builtin_index_patterns() {
    return {"node_modules", "DerivedData", "bower_components", "site-packages",
            "go/pkg/mod",   "Pods",        "__pycache__",      "actions-runner*"};
}

bool is_excluded_folder_entry(std::string_view entry) {
    if (entry.starts_with('/')) return true;
    if (entry.size() < 2) return false;
    return (ascii_letter(entry[0]) && entry[1] == ':') || entry.starts_with("\\\\");
}

std::vector<std::string> IndexSettings::exclusion_list() const {
    std::vector<std::string> all = excluded;
    all.insert(all.end(), patterns.begin(), patterns.end());
    return all;
}

std::size_t IndexSettings::set_exclusions(std::span<const std::string> entries) {
    excluded.clear();
    patterns.clear();
    for (const auto& entry : entries) (is_excluded_folder_entry(entry) ? excluded : patterns).push_back(entry);
    return excluded.size();
}

std::expected<IndexSettings, StoreError> load_index_settings_or_default(const std::filesystem::path& path) {
    auto loaded = load_json_file<IndexSettings>(path);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return loaded->value_or(IndexSettings::defaults());
}

std::expected<IndexSettings, StoreError> IndexSettings::update_locked(const std::filesystem::path& path,
                                                                      const IndexSettings& base,
                                                                      const IndexSettings& current) {
    auto lock = lock_json_file(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto merged = load_index_settings_or_default(path);
    if (!merged) return merged;
    merge_switch(merged->live, base.live, current.live);
    merge_switch(merged->onboarded, base.onboarded, current.onboarded);
    merge_switch(merged->semantic_prompt_off, base.semantic_prompt_off, current.semantic_prompt_off);
    merge_list(merged->folders, base.folders, current.folders);
    merge_list(merged->excluded, base.excluded, current.excluded);
    merge_list(merged->patterns, base.patterns, current.patterns);
    if (auto written = write_json_file_atomic(path, *merged); !written) return std::unexpected(std::move(written.error()));
    return merged;
}

} // namespace vorna::core

#include "core/stores/index_settings.h"

#include <algorithm>

#include "core/naming/unicode.h"
#include "core/naming/white_space.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/store/json_store.h"

namespace vorna::core {

namespace {

bool contains_path(std::span<const std::string> list, std::string_view path) {
    return std::ranges::any_of(list, [&](const std::string& entry) { return path_text_eq(entry, path); });
}

// The entries of from that no entry of other is `path_text_eq` to, in order.
std::vector<std::string> missing_from(std::span<const std::string> from, std::span<const std::string> other) {
    std::vector<std::string> missing;
    for (const auto& entry : from) {
        if (!contains_path(other, entry)) missing.push_back(entry);
    }
    return missing;
}

ExclusionsByForm split_by_form(std::span<const std::string> entries) {
    ExclusionsByForm split;
    for (const auto& entry : entries) (is_folder_path_entry(entry) ? split.folders : split.patterns).push_back(entry);
    return split;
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

void merge_path_list_change(std::vector<std::string>& target, std::span<const std::string> old,
                            std::span<const std::string> next) {
    for (const auto& entry : missing_from(next, old)) push_unique_path(target, entry);
    for (const auto& entry : missing_from(old, next)) remove_path(target, entry);
}

bool is_folder_path_entry(std::string_view entry) {
    if (entry.empty() || entry.starts_with('/')) return true;
    if (entry.size() < 2) return false;
    return (ascii_letter(entry[0]) && entry[1] == ':') || entry.starts_with("\\\\");
}

std::vector<std::string> IndexSettings::exclusion_list() const {
    std::vector<std::string> all = excluded;
    all.insert(all.end(), patterns.begin(), patterns.end());
    return all;
}

ExclusionsByForm IndexSettings::exclusions_by_form() const { return split_by_form(exclusion_list()); }

std::size_t IndexSettings::set_exclusions(std::span<const std::string> entries) {
    ExclusionsByForm split = split_by_form(entries);
    excluded = std::move(split.folders);
    patterns = std::move(split.patterns);
    return excluded.size();
}

bool IndexSettings::add_exclusion(std::string_view entry) {
    return push_unique_path(is_folder_path_entry(entry) ? excluded : patterns, entry);
}

std::optional<std::string> normalize_exclusion_input(std::string_view text) {
    const std::string entry = nfc_text(trim_white_space(text));
    if (entry.empty()) return std::nullopt;
    if (is_folder_path_entry(entry)) return entry;
    std::string joined;
    bool only_stars = true;
    std::size_t start = 0;
    while (start <= entry.size()) {
        const std::size_t end = std::min(entry.find('/', start), entry.size());
        const std::string_view segment = std::string_view(entry).substr(start, end - start);
        start = end + 1;
        if (segment.empty()) continue;
        if (segment == "." || segment == "..") return std::nullopt;
        only_stars = only_stars && segment.find_first_not_of('*') == std::string_view::npos;
        if (!joined.empty()) joined += '/';
        joined += segment;
    }
    if (joined.empty() || only_stars) return std::nullopt;
    return joined;
}

std::expected<IndexSettings, StoreError> IndexSettings::load_or_default(const std::filesystem::path& path) {
    auto loaded = load_json_file<IndexSettings>(path);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return loaded->value_or(IndexSettings::defaults());
}

IndexSettingsChange IndexSettings::changes_from(const IndexSettings& current, const IndexSettings& loaded) {
    IndexSettingsChange change;
    change.removed_folders = missing_from(current.folders, loaded.folders);
    change.added_folders = missing_from(loaded.folders, current.folders);
    auto loaded_exclusions = loaded.exclusion_list();
    if (!same_root_set(current.exclusion_list(), loaded_exclusions)) change.exclusions = std::move(loaded_exclusions);
    if (current.live != loaded.live) change.live = loaded.live;
    return change;
}

std::expected<IndexSettings, StoreError> IndexSettings::update_locked(const std::filesystem::path& path,
                                                                      const IndexSettings& base,
                                                                      const IndexSettings& current) {
    auto lock = lock_json_file(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto merged = load_or_default(path);
    if (!merged) return merged;
    merge_switch(merged->live, base.live, current.live);
    merge_switch(merged->onboarded, base.onboarded, current.onboarded);
    merge_switch(merged->semantic_prompt_off, base.semantic_prompt_off, current.semantic_prompt_off);
    merge_path_list_change(merged->folders, base.folders, current.folders);
    merge_path_list_change(merged->excluded, base.excluded, current.excluded);
    merge_path_list_change(merged->patterns, base.patterns, current.patterns);
    if (auto written = write_json_file_atomic(path, *merged); !written) return std::unexpected(std::move(written.error()));
    return merged;
}

std::vector<std::string> union_paths(std::span<const std::string> first, std::span<const std::string> second) {
    std::vector<std::string> out(first.begin(), first.end());
    for (const std::string& path : second) {
        if (std::none_of(out.begin(), out.end(), [&](const std::string& kept) { return path_text_eq(kept, path); }))
            out.push_back(path);
    }
    return out;
}

} // namespace vorna::core

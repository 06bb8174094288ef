#include "core/stores/tags.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/path/path.h"
#include "core/scope/path_forms.h"

namespace vorna::core {

std::expected<std::map<std::string, Tagged>, json::JsonError> json_read_tagged_map(const json::JsonValue& value) {
    return json::read_json<std::map<std::string, Tagged>>(value);
}

void TagIndex::add_tag(std::string_view path, std::string_view name) {
    const auto tag = trim_tag(name);
    if (tag.empty()) return;
    auto [entry, created] = files.try_emplace(path_key(path));
    if (created) entry->second.path = std::string(path);
    auto& tags = entry->second.tags;
    if (std::ranges::none_of(tags, [&](const std::string& t) { return !tag_names_differ(t, tag); })) tags.emplace_back(tag);
    std::erase_if(used, [&](const std::string& u) { return !tag_names_differ(u, tag); });
    used.insert(used.begin(), std::string(tag));
    if (used.size() > max_used_tags) used.resize(max_used_tags);
}

void TagIndex::replace_tags(std::string_view path, std::span<const std::string> names) {
    remove_entry(path);
    for (const auto& name : names) add_tag(path, name);
}

void TagIndex::remove_entry(std::string_view path) { files.erase(path_key(path)); }

namespace {

// The stored path of an entry below old_base, rebased onto new_base.
std::string rebased_path(std::string_view stored, std::string_view old_base, const std::string& new_base) {
    std::string_view rest;
    if (old_base.empty()) {
        rest = stored;
    } else if (old_base.size() <= stored.size() &&
               (old_base.size() == stored.size() || !base::is_continuation_byte(stored[old_base.size()]))) {
        rest = stored.substr(old_base.size());
    }
    return new_base + std::string(rest);
}

} // namespace

void TagIndex::move_entries(std::string_view old_path, std::string_view new_path) {
    std::vector<std::string> moving;
    for (const auto& [key, entry] : files) {
        if (path_key_within(entry.path, old_path)) moving.push_back(key);
    }
    const auto old_base = without_trailing_separators(old_path);
    const std::string new_base(without_trailing_separators(new_path));
    for (const auto& key : moving) {
        auto node = files.extract(key);
        auto& entry = node.mapped();
        auto moved_path = rebased_path(entry.path, old_base, new_base);
        files.insert_or_assign(path_key(moved_path), Tagged{moved_path, std::move(entry.tags)});
    }
}

void TagIndex::copy_entries(std::string_view source, std::string_view copy_path) {
    std::vector<Tagged> copies;
    const auto old_base = without_trailing_separators(source);
    const std::string new_base(without_trailing_separators(copy_path));
    for (const auto& [key, entry] : files) {
        if (path_key_within(entry.path, source)) copies.push_back({rebased_path(entry.path, old_base, new_base), entry.tags});
    }
    for (Tagged& copy : copies) {
        std::string key = path_key(copy.path);
        files.insert_or_assign(std::move(key), std::move(copy));
    }
}

std::optional<std::vector<std::string>> TagIndex::tags_of(std::string_view path) const {
    auto found = files.find(path_key(path));
    if (found == files.end()) return std::nullopt;
    return found->second.tags;
}

void set_tag_store_entry(TagIndex& index, std::string_view path, std::span<const std::string> names) {
    index.replace_tags(path, names);
    auto [entry, created] = index.files.try_emplace(path_key(path));
    if (created) entry->second.path = std::string(path);
}

} // namespace vorna::core

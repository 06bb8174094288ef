#include "core/stores/tag_lists.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/store/data_folder.h"
#include "core/store/json_store.h"
#include "core/stores/tag_names.h"
#include "core/stores/tags.h"

namespace vorna::core {

namespace {

std::optional<std::filesystem::path> explorer_file(const std::optional<std::filesystem::path>& data_folder,
                                                   std::string_view name) {
    if (!data_folder) return std::nullopt;
    return core::explorer_folder(*data_folder) / name;
}

void drop_same_tag(std::vector<std::string>& names, std::string_view tag) {
    std::erase_if(names, [&](const std::string& name) { return same_tag(name, tag); });
}

} // namespace

std::optional<std::filesystem::path> used_tags_path(const std::optional<std::filesystem::path>& data_folder) {
    return explorer_file(data_folder, "tags-used.txt");
}

std::optional<std::filesystem::path> hidden_tags_path(const std::optional<std::filesystem::path>& data_folder) {
    return explorer_file(data_folder, "tags-hidden.txt");
}

std::vector<std::string> parse_tag_list(std::string_view text) {
    std::vector<std::string> names;
    if (!base::is_valid_utf8(text)) return names;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) names.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return names;
}

std::vector<std::string> load_tag_list(const std::optional<std::filesystem::path>& path) {
    if (!path) return {};
    auto text = read_store_text(*path);
    if (!text || !*text) return {};
    return parse_tag_list(**text);
}

void save_tag_list(const std::optional<std::filesystem::path>& path, std::span<const std::string> names) {
    if (!path) return;
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += '\n';
        text += names[i];
    }
    if (!make_store_folder(*path)) return;
    (void)write_store_text(*path, text);
}

void record_used_tag(const std::optional<std::filesystem::path>& data_folder, std::string_view tag) {
    const auto hidden_path = hidden_tags_path(data_folder);
    std::vector<std::string> hidden = load_tag_list(hidden_path);
    const std::size_t hidden_before = hidden.size();
    drop_same_tag(hidden, tag);
    if (hidden.size() != hidden_before) save_tag_list(hidden_path, hidden);

    const auto used_path = used_tags_path(data_folder);
    if (!used_path) return;
    std::vector<std::string> used = load_tag_list(used_path);
    drop_same_tag(used, tag);
    used.insert(used.begin(), std::string(tag));
    if (used.size() > max_used_tag_names) used.resize(max_used_tag_names);
    save_tag_list(used_path, used);
}

void forget_tag(const std::optional<std::filesystem::path>& data_folder, std::string_view name) {
    if (const auto used_path = used_tags_path(data_folder)) {
        std::vector<std::string> used = load_tag_list(used_path);
        drop_same_tag(used, name);
        save_tag_list(used_path, used);
    }
    const auto hidden_path = hidden_tags_path(data_folder);
    std::vector<std::string> hidden = load_tag_list(hidden_path);
    if (std::none_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return same_tag(h, name); })) {
        hidden.emplace_back(name);
        save_tag_list(hidden_path, hidden);
    }
}

std::vector<std::string> recent_custom_tags(std::span<const std::string> used) {
    std::vector<std::string> recent;
    for (const std::string& name : used) {
        if (recent.size() == max_recent_custom_tags) break;
        if (!parse_color_label(name)) recent.push_back(name);
    }
    return recent;
}

} // namespace vorna::core

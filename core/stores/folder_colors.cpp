#include "core/stores/folder_colors.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/json/value_readers.h"
#include "core/naming/unicode.h"
#include "core/store/json_store.h"
#include "core/path/path.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

std::optional<FolderColor> parse_folder_color(std::string_view name) {
    return json::form_of<FolderColor>().from_name(name);
}

std::string_view folder_color_name(FolderColor color) {
    return json::form_of<FolderColor>().name_of(color).value_or("");
}

namespace {

bool item_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Whether an item answers on the disk to some spelling of the key: its
// pieces joined by "/" where the folder so far exists, or by a backslash (which a
// name may hold on this system). None when the spellings grow too many.
std::optional<bool> lower_key_on_disk(std::string_view lowered) {
    std::vector<std::string> spellings;
    std::size_t start = 0;
    std::size_t end = std::min(lowered.find('\\'), lowered.size());
    spellings.emplace_back(lowered.substr(0, end));
    while (end < lowered.size()) {
        start = end + 1;
        end = std::min(lowered.find('\\', start), lowered.size());
        const std::string_view piece = lowered.substr(start, end - start);
        std::vector<std::string> next;
        for (const std::string& spelling : spellings) {
            if (spelling.empty() || item_exists(spelling)) next.push_back(spelling + "/" + std::string(piece));
            if (!spelling.empty()) next.push_back(spelling + "\\" + std::string(piece));
        }
        if (next.size() > max_folder_key_spellings) return std::nullopt;
        spellings = std::move(next);
    }
    return std::ranges::any_of(spellings, item_exists);
}

} // namespace

std::optional<FolderColor> FolderColors::color_of(std::string_view folder) const {
    const std::string key = path_key(folder);
    if (auto found = colors.find(key); found != colors.end()) return found->second;
    if (cleared.contains(key)) return std::nullopt;
    const std::string lowered = lower_case(key);
    if (lowered == key) return std::nullopt;
    // The disk is asked only when a label could be found under the lowered key.
    const auto found = colors.find(lowered);
    if (found == colors.end()) return std::nullopt;
    const std::optional<bool> taken = lower_key_on_disk(lowered);
    if (!taken || *taken) return std::nullopt;
    return found->second;
}

void FolderColors::set_color(std::string_view folder, std::optional<FolderColor> color) {
    if (color) {
        set_label(folder, *color);
        return;
    }
    const std::string key = path_key(folder);
    colors.erase(key);
    const std::string lowered = lower_case(key);
    if (lowered == key || !colors.contains(lowered)) return;
    if (lower_key_on_disk(lowered) == false) cleared.insert(key);
}

void FolderColors::set_label(std::string_view folder, FolderColor color) {
    auto key = path_key(folder);
    cleared.erase(key);
    colors.insert_or_assign(std::move(key), color);
}

void FolderColors::remove_label(std::string_view folder, bool mark_cleared) {
    auto key = path_key(folder);
    colors.erase(key);
    if (mark_cleared) cleared.insert(std::move(key));
}

bool FolderColors::carry_labels(std::span<const PathMove> moves, std::span<const PathMove> copies) {
    bool carried = false;
    const auto carry = [&](const PathMove& step, bool move) {
        const std::string old_key = path_key(step.old_path);
        const std::string new_key = path_key(step.new_path);
        if (old_key == new_key) return;
        std::vector<std::pair<std::string, FolderColor>> found;
        // Keys separate their pieces with a backslash.
        std::string_view base = old_key;
        while (base.ends_with('\\')) base.remove_suffix(1);
        for (const auto& [key, color] : colors) {
            if (key == old_key || (key.size() > base.size() && key.starts_with(base) && key[base.size()] == '\\'))
                found.emplace_back(key, color);
        }
        for (const auto& [key, color] : found) {
            if (move) colors.erase(key);
            std::string carried_key = key == old_key ? new_key : std::string(new_key) + key.substr(base.size());
            cleared.erase(carried_key);
            colors.insert_or_assign(std::move(carried_key), color);
            carried = true;
        }
    };
    for (const PathMove& move : moves) carry(move, true);
    for (const PathMove& copy : copies) carry(copy, false);
    return carried;
}

std::expected<std::map<std::string, FolderColor>, json::JsonError> json_read_color_map(const json::JsonValue& value) {
    return json::read_json<std::map<std::string, FolderColor>>(value);
}

void json_pretty_field_string_set(std::string_view key, const std::set<std::string>& set, json::JsonWriter& writer) {
    writer.key(key);
    json::write_json(writer, set);
}

FolderColors load_folder_colors(const std::filesystem::path& path) {
    auto loaded = load_json_file<FolderColors>(path);
    if (loaded && *loaded) return std::move(**loaded);
    return {};
}

std::expected<void, StoreError> write_folder_colors(const std::filesystem::path& path, const FolderColors& colors) {
    if (!path.has_parent_path()) return std::unexpected(text_error(ErrorKind::Other, text::store_folder_missing));
    return write_store_keeping_unreadable(path, colors);
}

SharedFolderColors::SharedFolderColors(FolderColors colors, std::optional<std::filesystem::path> store)
    : colors_(std::move(colors)), store_(std::move(store)) {}

std::optional<FolderColor> SharedFolderColors::color_of(std::string_view folder) const {
    std::shared_lock read(lock_);
    std::string key = path_key(folder);
    {
        std::lock_guard cache(cache_lock_);
        if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    }
    const std::optional<FolderColor> color = colors_.color_of(folder);
    std::lock_guard cache(cache_lock_);
    if (cache_.size() >= max_cached_folders) cache_.clear();
    cache_.insert_or_assign(std::move(key), color);
    return color;
}

std::expected<void, StoreError> SharedFolderColors::set_color(std::string_view folder,
                                                              std::optional<FolderColor> color) {
    std::unique_lock write(lock_);
    colors_.set_color(folder, color);
    return changed();
}

std::expected<void, StoreError> SharedFolderColors::changed() {
    {
        std::lock_guard cache(cache_lock_);
        cache_.clear();
    }
    if (!store_) return {};
    auto saved = write_folder_colors(*store_, colors_);
    if (!saved) print_store_failure(folder_colors_save_failed_text, saved.error());
    return saved;
}

std::expected<void, StoreError> SharedFolderColors::carry_labels(std::span<const PathMove> moves,
                                                                 std::span<const PathMove> copies) {
    std::unique_lock write(lock_);
    if (!colors_.carry_labels(moves, copies)) return {};
    return changed();
}

FolderColors SharedFolderColors::snapshot() const {
    std::shared_lock read(lock_);
    return colors_;
}

} // namespace vorna::core

namespace vorna::core::json {

std::expected<std::set<std::string>, JsonError> JsonForm<std::set<std::string>>::read(const JsonValue& value) const {
    return json_read_string_set(value);
}

void JsonForm<std::set<std::string>>::write(JsonWriter& writer, const std::set<std::string>& set) const {
    writer.begin_array();
    for (const auto& item : set) writer.string(item);
    writer.end_array();
}

} // namespace vorna::core::json

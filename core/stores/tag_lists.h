// tags-used.txt and tags-hidden.txt in the data folder's explorer folder:
// the tag names the user typed, newest first, and the names the user asked
// not to be offered again. Plain text, one name a line. Every use reads the
// file again; every write replaces the whole file through the atomic store,
// so a crash leaves the old list or the new one, never an empty file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

inline constexpr std::size_t max_used_tag_names = 100;
inline constexpr std::size_t max_recent_custom_tags = 12;

// `data_folder`: the program's data folder; none gives none.
std::optional<std::filesystem::path> used_tags_path(const std::optional<std::filesystem::path>& data_folder);
std::optional<std::filesystem::path> hidden_tags_path(const std::optional<std::filesystem::path>& data_folder);

// The names in file order: a line ends at "\n" (a "\r" before it goes),
// empty lines are skipped, nothing is trimmed. Missing, unreadable or not
// UTF-8: an empty list.
std::vector<std::string> parse_tag_list(std::string_view text);
std::vector<std::string> load_tag_list(const std::optional<std::filesystem::path>& path);
// The names joined by "\n", no line feed after the last; failures are ignored.
void save_tag_list(const std::optional<std::filesystem::path>& path, std::span<const std::string> names);



// After a tag was given to at least one item: it is no longer hidden (the
// hidden file is rewritten only when it held the tag) and it becomes the
// first used name, the list cut at 100.
void record_used_tag(const std::optional<std::filesystem::path>& data_folder, std::string_view tag);
// The name leaves the used list and is hidden unless it already is.
void forget_tag(const std::optional<std::filesystem::path>& data_folder, std::string_view name);

// The first twelve used names that are not colour tags, in order.
std::vector<std::string> recent_custom_tags(std::span<const std::string> used);

} // namespace vorna::core

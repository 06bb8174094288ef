// Folder lists as the service works with them: a list expanded with the
// other places its folders can be reached under, and a requested path
// mapped onto the spelling a tracked set already holds it under.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

// Given one folder and the other entries of the list: another place the
// folder is reached under, or none.
using FolderResolver =
    std::function<std::optional<std::string>(std::string_view folder, std::span<const std::string> others)>;

// The normalised list, then the places the resolver and the real-location
// walk find for its outermost folders, each once.
std::vector<std::string> crawl_roots(std::span<const std::string> folders, const FolderResolver& resolver);

// The crawl of configured roots as the mount table has them now: each
// outermost root respelled with the letter case on disk, else led to where
// links and remote mounts really put it. Asked again, it tells whether a
// mount or a link moved a root since.
std::vector<std::string> crawl_roots_with_mounts(std::span<const std::string> folders);

// The key of the set spelled exactly as the path, else the only key equal to
// it in comparison form (passing over keys equal to one of `pass_over`),
// else the path as given.
std::string root_spelling(const std::set<std::string>& keys, std::string_view path,
                          std::span<const std::string> pass_over);

} // namespace vorna::content

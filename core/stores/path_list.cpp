#include "core/stores/path_list.h"

#include <algorithm>
#include <unordered_set>

#include "core/path/path.h"

namespace vorna::core {

namespace {

bool looks_windows(std::string_view path) {
    return path.size() >= 2 && ((path[0] == '\\' && path[1] == '\\') || path[1] == ':');
}

} // namespace

std::string trim_path_separators(std::string_view path) {
    if (path.empty()) return {};
    if (is_windows_style_path(path)) {
        auto end = path.find_last_not_of("/\\");
        if (end == std::string_view::npos) return "/";
        std::string rest(path.substr(0, end + 1));
        if (rest.size() == 2 && path.size() > 2 && rest[1] == ':') rest += '\\';
        return rest;
    }
    auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return "/";
    return std::string(path.substr(0, end + 1));
}

bool path_text_eq(std::string_view a, std::string_view b) {
    if (looks_windows(a) && looks_windows(b)) return path_key(a) == path_key(b);
    return a == b;
}

bool same_path_text(std::string_view a, std::string_view b) {
    return path_text_eq(trim_path_separators(a), trim_path_separators(b));
}

bool push_unique_path(std::vector<std::string>& list, std::string_view path) {
    auto trimmed = trim_path_separators(path);
    if (trimmed.empty()) return false;
    if (std::ranges::any_of(list, [&](const std::string& entry) { return path_text_eq(entry, trimmed); })) return false;
    list.push_back(std::move(trimmed));
    return true;
}

bool remove_path(std::vector<std::string>& list, std::string_view path) {
    auto trimmed = trim_path_separators(path);
    return std::erase_if(list, [&](const std::string& entry) { return path_text_eq(entry, trimmed); }) > 0;
}

std::vector<std::string> dedup_paths(std::span<const std::string> list) {
    // Each path once by a key equal exactly when `same_path_text` holds, so a
    // long list costs one hash look-up per entry rather than a scan.
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (const auto& path : list) {
        std::string trimmed = trim_path_separators(path);
        std::string key = looks_windows(trimmed) ? "w" + path_key(trimmed) : "p" + trimmed;
        if (seen.insert(std::move(key)).second) kept.push_back(path);
    }
    return kept;
}

} // namespace vorna::core

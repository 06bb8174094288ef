#include "ui/script/path_keys.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/utf8.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "platform/core_os/path_calls.h"

namespace vorna::ui {

std::optional<std::string> resolved_path(std::string_view path) {
    return platform::real_path(path);
}

std::string canonical_path_key(std::string_view path) {
    return core::path_key(resolved_path(path).value_or(std::string(path)));
}

void remove_paths_by_canonical_key(std::vector<std::string>& paths, const std::vector<std::string>& removed) {
    std::vector<std::string> keys;
    keys.reserve(removed.size());
    for (const std::string& path : removed) keys.push_back(canonical_path_key(path));
    std::erase_if(paths, [&](const std::string& path) { return std::ranges::find(keys, canonical_path_key(path)) != keys.end(); });
}

std::string folder_match_key(std::string_view path) {
    std::string folder = resolved_path(path).value_or(std::string(path));
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return core::lower_case(folder);
}

} // namespace vorna::ui

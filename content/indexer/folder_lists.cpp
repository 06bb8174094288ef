#include "content/indexer/folder_lists.h"

#include <algorithm>

#include "content/index/disk_case.h"
#include "content/index/index_paths.h"
#include "core/path/path.h"
#include "core/scope/real_locations.h"
#include "core/scope/root_lists.h"

namespace vorna::content {
namespace {

bool holds(std::span<const std::string> list, std::string_view path) {
    return std::ranges::find(list, path) != list.end();
}

std::vector<std::string> others_than(std::span<const std::string> list, const std::string& folder) {
    std::vector<std::string> others;
    for (const std::string& entry : list)
        if (entry != folder) others.push_back(entry);
    return others;
}

} // namespace

std::vector<std::string> crawl_roots(std::span<const std::string> folders, const FolderResolver& resolver) {
    std::vector<std::string> list = core::normalize_root_list(folders);
    {
        const std::vector<std::string> copy = list;
        for (const std::string& folder : outermost_roots(copy)) {
            if (folder.empty()) continue;
            const auto found = resolver(folder, others_than(copy, folder));
            if (found && !holds(list, *found)) list.push_back(*found);
        }
    }
    const std::vector<std::string> copy = list;
    for (const std::string& folder : outermost_roots(copy)) {
        if (folder.empty()) continue;
        const auto real = core::real_local_folder_path_with_mounts(folder, others_than(copy, folder));
        if (!real) continue;
        const std::string location = core::native_path(*real);
        if (!holds(list, location)) list.push_back(location);
    }
    return list;
}

std::vector<std::string> crawl_roots_with_mounts(std::span<const std::string> folders) {
    return crawl_roots(folders, [](std::string_view folder, std::span<const std::string> others) {
        std::string spelled = match_disk_case(folder, others);
        if (spelled != folder) return std::optional<std::string>(std::move(spelled));
        return core::roots_with_mounts(folder, others);
    });
}

std::string root_spelling(const std::set<std::string>& keys, std::string_view path,
                          std::span<const std::string> pass_over) {
    if (const auto exact = keys.find(std::string(path)); exact != keys.end()) return *exact;
    std::vector<std::string> passed;
    for (const std::string& skip : pass_over) passed.push_back(normalize_index_path(skip));
    const std::string form = normalize_index_path(path);
    const std::string* match = nullptr;
    for (const std::string& key : keys) {
        const std::string key_form = normalize_index_path(key);
        if (key_form != form || holds(passed, key_form)) continue;
        if (match) return std::string(path);
        match = &key;
    }
    return match ? *match : std::string(path);
}

} // namespace vorna::content

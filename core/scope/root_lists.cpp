#include "core/scope/root_lists.h"

#include <algorithm>
#include <unordered_set>

#include "core/path/path.h"
#include "core/scope/path_forms.h"
#include "core/scope/path_resolution.h"

namespace vorna::core {

namespace {

bool holds_text_eq(std::span<const std::string> list, std::string_view path) {
    return std::ranges::any_of(list, [&](const std::string& entry) { return path_text_eq(entry, path); });
}

bool holds_bytes(std::span<const std::string> list, std::string_view path) {
    return std::ranges::find(list, path) != list.end();
}

// Every entry of a is `path_text_eq` to one of b and the other way round.
bool mutually_contained(std::span<const std::string> a, std::span<const std::string> b) {
    return std::ranges::all_of(a, [&](const std::string& x) { return holds_text_eq(b, x); }) &&
           std::ranges::all_of(b, [&](const std::string& x) { return holds_text_eq(a, x); });
}

} // namespace

std::vector<std::string> normalize_root_list(std::span<const std::string> list) {
    std::vector<std::string> out;
    for (const std::string& entry : list) {
        std::string normal = trim_path_separators(collapse_separators(native_path(trim_path_separators(entry))));
        if (normal.empty() || holds_bytes(out, normal)) continue;
        out.push_back(std::move(normal));
    }
    return out;
}

bool push_unique_path(std::vector<std::string>& list, std::string_view path) {
    std::string trimmed = trim_path_separators(path);
    if (trimmed.empty() || holds_text_eq(list, trimmed)) return false;
    list.push_back(std::move(trimmed));
    return true;
}

bool remove_path(std::vector<std::string>& list, std::string_view path) {
    const std::string trimmed = trim_path_separators(path);
    return std::erase_if(list, [&](const std::string& entry) { return path_text_eq(entry, trimmed); }) > 0;
}

std::vector<std::string> dedup_paths(std::span<const std::string> list) {
    // Each path once by a key equal exactly when `same_path_text` holds, so a
    // long list costs one hash look-up per entry rather than a scan.
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (const auto& path : list) {
        const std::string trimmed = trim_path_separators(path);
        const bool windows = trimmed.size() >= 2 && ((trimmed[0] == '\\' && trimmed[1] == '\\') || trimmed[1] == ':');
        std::string key = windows ? "w" + path_key(trimmed) : "p" + trimmed;
        if (seen.insert(std::move(key)).second) kept.push_back(path);
    }
    return kept;
}

std::vector<std::string> merge_unique_paths(std::span<const std::string> a, std::vector<std::string> b) {
    std::vector<std::string> out(a.begin(), a.end());
    for (std::string& entry : b) {
        if (!holds_bytes(out, entry)) out.push_back(std::move(entry));
    }
    return out;
}

bool same_root_set(std::span<const std::string> a, std::span<const std::string> b) {
    return mutually_contained(a, b);
}

std::optional<std::vector<std::string>> merged_folder_edit(std::span<const std::string> base,
                                                           std::span<const std::string> old,
                                                           std::span<const std::string> edited) {
    std::vector<std::string> result(base.begin(), base.end());
    for (const std::string& entry : edited) {
        if (!holds_text_eq(old, entry)) push_unique_path(result, entry);
    }
    for (const std::string& entry : old) {
        if (!holds_text_eq(edited, entry)) remove_path(result, entry);
    }
    if (mutually_contained(result, edited)) return std::nullopt;
    return result;
}

std::string most_specific_root_for(std::string_view path, std::span<const std::string> roots) {
    const std::string* best = nullptr;
    std::size_t best_count = 0;
    for (const std::string& root : roots) {
        if (!path_key_within(path, root)) continue;
        const std::size_t count = path_components(root).size();
        if (!best || count >= best_count) {
            best = &root;
            best_count = count;
        }
    }
    return best ? *best : "/";
}

std::vector<std::string> rebase_descendants(std::string_view base, std::optional<std::string_view> second_base,
                                            std::span<const std::string> list) {
    const std::string_view trimmed_base = without_trailing_slashes(base);
    std::vector<std::string> out;
    for (const std::string& entry : list) {
        std::optional<std::string> rest = strip_base_prefix(entry, base);
        if ((!rest || rest->empty()) && second_base) rest = strip_base_prefix(entry, *second_base);
        if (rest && !rest->empty()) out.push_back(std::string(trimmed_base) + *rest);
    }
    return out;
}

std::vector<std::string> descendants_under(std::string_view folder, std::span<const std::string> list) {
    if (list.empty()) return {};
    const std::optional<std::string> real = real_path_text(folder);
    if (!real) return rebase_descendants(folder, std::nullopt, list);
    std::vector<std::string> out = rebase_descendants(folder, std::string_view(*real), list);
    const std::size_t first_part = out.size();
    for (std::string& entry : rebase_descendants(*real, std::nullopt, list)) {
        if (!holds_bytes(std::span(out).first(first_part), entry)) out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> direct_child_names(std::string_view base, std::span<const std::string> list) {
    std::vector<std::string> names;
    for (const std::string& entry : list) {
        const std::optional<std::string> rest = strip_base_prefix(entry, base);
        if (!rest || rest->size() <= 1 || rest->find('/', 1) != std::string::npos) continue;
        names.push_back(rest->substr(1));
    }
    return names;
}

} // namespace vorna::core

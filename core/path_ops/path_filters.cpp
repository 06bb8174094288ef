#include "core/path_ops/path_filters.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/fs/local_file_system.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {


bool same_on_disk(std::string_view a, std::string_view b, const LocalFileSystem& fs) {
    const auto signature_a = fs.fingerprint(a);
    const auto signature_b = fs.fingerprint(b);
    const auto identity_a = fs.identity(a);
    const auto identity_b = fs.identity(b);
    return signature_a && signature_b && identity_a && identity_b && *signature_a == *signature_b &&
           *identity_a == *identity_b;
}

} // namespace

std::vector<std::string> paths_outside_folder(std::span<const std::string> paths, std::string_view folder) {
    const std::string folder_key = path_key(folder);
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const std::optional<std::string> parent = path_parent(path);
        if (!parent || path_key(*parent) != folder_key) kept.push_back(path);
    }
    return kept;
}

std::vector<std::string> paths_inside_ignoring_case(std::span<const std::string> paths,
                                                    std::span<const std::string> folders, const LocalFileSystem& fs) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const std::string lower_path = lower_case(path);
        const bool inside = std::ranges::any_of(folders, [&](const std::string& folder) {
            if (path_within(path, folder) || !path_key_within(lower_path, lower_case(folder))) return false;
            return same_on_disk(base::first_characters(path, base::char_count(folder)), folder, fs);
        });
        if (inside) kept.push_back(path);
    }
    return kept;
}

std::vector<std::string> paths_matching_base(std::span<const std::string> paths, std::string_view base,
                                             bool base_is_root, std::span<const std::string> roots) {
    const std::string native_base = native_path(base);
    const std::string lower_base = lower_case(base);
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const std::string native = native_path(path);
        bool matches = native == native_base;
        if (!matches && base_is_root) {
            matches = path_within(path, base);
            if (!matches) {
                const auto root = std::ranges::find_if(roots, [&](const std::string& r) { return native_path(r) == native; });
                matches = root != roots.end() && path_key_within(lower_case(path), lower_base);
            }
        }
        if (matches) kept.push_back(path);
    }
    return kept;
}

std::vector<std::string> paths_matching_references(std::span<const std::string> paths,
                                                   std::span<const std::string> references,
                                                   std::span<const std::string> folders) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const std::string key = path_key(path);
        const bool matches = std::ranges::any_of(references, [&](const std::string& reference) {
            const std::string reference_key = path_key(reference);
            if (reference_key == key) return true;
            const bool is_folder = std::ranges::any_of(folders, [&](const std::string& f) { return path_key(f) == reference_key; });
            return is_folder && path_key_within(path, reference);
        });
        if (matches) kept.push_back(path);
    }
    return kept;
}

} // namespace vorna::core

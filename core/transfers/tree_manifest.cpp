#include "core/transfers/tree_manifest.h"

#include <algorithm>


namespace vorna::core {

namespace {

FsResult<void> list_children(const LocalFileSystem& fs, const std::string& folder, const std::string& relative,
                             TreeManifest& manifest) {
    auto entries = fs.read_dir_fingerprints(folder);
    if (!entries) return std::unexpected(entries.error());
    std::ranges::sort(*entries, {}, &LocalFileSystem::FingerprintedEntry::name);
    for (auto& entry : *entries) {
        const std::string child = relative + "/" + entry.name;
        manifest.emplace_back(child, std::move(entry.fingerprint));
        if (entry.kind == FsItemKind::Folder) {
            if (auto listed = list_children(fs, entry.path, child, manifest); !listed) return listed;
        }
    }
    return {};
}

} // namespace

FsResult<TreeManifest> list_tree(const LocalFileSystem& fs, std::string_view root) {
    TreeManifest manifest;
    auto fingerprint = fs.fingerprint(root);
    if (!fingerprint) return std::unexpected(fingerprint.error());
    const bool folder = fingerprint->starts_with("Folder:");
    manifest.emplace_back("", std::move(*fingerprint));
    if (folder) {
        if (auto listed = list_children(fs, std::string(root), "", manifest); !listed) {
            return std::unexpected(listed.error());
        }
    }
    return manifest;
}

FsResult<bool> item_present(const LocalFileSystem& fs, std::string_view path) {
    auto kind = fs.item_kind(path);
    if (kind) return true;
    if (is_not_found_error(kind.error())) return false;
    return std::unexpected(kind.error());
}

} // namespace vorna::core

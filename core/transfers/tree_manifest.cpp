#include "core/transfers/tree_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/fs/kept_attributes.h"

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

namespace {

// The modification time of a fingerprint ("kind:created:modified:size").
std::optional<double> modified_of(std::string_view fingerprint) {
    const std::size_t first = fingerprint.find(':');
    const std::size_t second = first == std::string_view::npos ? first : fingerprint.find(':', first + 1);
    const std::size_t third = second == std::string_view::npos ? second : fingerprint.find(':', second + 1);
    if (third == std::string_view::npos) return std::nullopt;
    double value = 0;
    const std::string_view text = fingerprint.substr(second + 1, third - second - 1);
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
    return value;
}

// FAT keeps times to 2 s.
constexpr double times_rounded_to = 2;

} // namespace

void settle_copy_times(const LocalFileSystem& fs, std::string_view source, std::string_view copy,
                       const TreeManifest& source_manifest, TreeManifest& copy_manifest) {
    if (source_manifest.size() != copy_manifest.size()) return;
    KeptRefusals refused;
    for (std::size_t i = 0; i < copy_manifest.size() && !refused.times; ++i) {
        auto& [relative, fingerprint] = copy_manifest[i];
        if (relative != source_manifest[i].first) return;
        const auto wanted = modified_of(source_manifest[i].second);
        const auto now = modified_of(fingerprint);
        if (!wanted || !now || *wanted == 0 || std::abs(*wanted - *now) < times_rounded_to) continue;
        const std::string from = std::string(source) + relative;
        const std::string to = std::string(copy) + relative;
        struct stat st{};
        if (::lstat(from.c_str(), &st) != 0 || !keep_times_at(AT_FDCWD, to.c_str(), st, &refused)) continue;
        if (auto settled = fs.fingerprint(to)) fingerprint = std::move(*settled);
    }
}

FsResult<bool> item_present(const LocalFileSystem& fs, std::string_view path) {
    auto kind = fs.item_kind(path);
    if (kind) return true;
    if (is_not_found_error(kind.error())) return false;
    return std::unexpected(kind.error());
}

} // namespace vorna::core

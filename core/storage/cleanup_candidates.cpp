#include "core/storage/cleanup_candidates.h"

#include <algorithm>
#include <ranges>

#include "core/fs/work_folder.h"
#include "core/path/path.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

constexpr std::uint8_t project_rule = 0;
constexpr std::uint8_t home_rule = 1;

std::vector<std::string_view> parts_of(std::string_view relative) {
    std::vector<std::string_view> parts;
    for (auto part : relative | std::views::split('/')) {
        if (!part.empty()) parts.emplace_back(part.begin(), part.end());
    }
    return parts;
}

// A transfer's private work folder and everything in it are not the user's.
bool passes_through_work_folder(std::string_view path) {
    return std::ranges::any_of(parts_of(path), [](std::string_view part) { return is_work_folder_name(part); });
}

std::optional<CleanupCandidate> candidate_for(const LocalFileSystem& fs, const CleanupRule& rule,
                                              const std::string& base, std::span<const std::string> kept) {
    if (passes_through_work_folder(base)) return std::nullopt;
    const std::string path = join_relative(base, rule.path);
    if (contains_path_key(kept, path)) return std::nullopt;
    const std::vector<std::string_view> parts = parts_of(rule.path);
    if (parts.empty() || (rule.kind == project_rule && parts.size() > 1)) return std::nullopt;

    auto folder = fs.open_dir(base);
    if (!folder) return std::nullopt;
    for (std::string_view part : parts | std::views::take(parts.size() - 1)) {
        auto child = folder->open_child_dir(part);
        if (!child) return std::nullopt;
        folder = std::move(child);
    }
    const std::string_view name = parts.back();
    auto metadata = folder->child_metadata(name);
    if (!metadata || metadata->kind != FsItemKind::Folder) return std::nullopt;

    CleanupCandidate candidate{.path = base::utf8_lossy(path),
                               .name = std::string(name),
                               .parent = folder->path(),
                               .entry_name = std::string(name),
                               .fingerprint = metadata->fingerprint(),
                               .marker = std::nullopt,
                               .parent_identity = folder->identity(),
                               .identity = metadata->identity(),
                               .category = rule.category};
    if (rule.kind == project_rule && rule.marker) {
        auto marker = folder->child_metadata(*rule.marker);
        if (!marker || marker->kind != FsItemKind::File) return std::nullopt;
        candidate.marker = CleanupMarker{*rule.marker, marker->fingerprint(), marker->identity()};
    }
    return candidate;
}

} // namespace

CleanupKey cleanup_key(const CleanupCandidate& candidate) {
    return CleanupKey{candidate.path, candidate.identity, candidate.fingerprint};
}

std::vector<CleanupRule> cleanup_rules(bool include_platform_caches) {
    std::vector<CleanupRule> rules;
    rules.push_back({home_rule, ".npm/_cacache", std::nullopt, 2});
    if (include_platform_caches) {
        rules.push_back({home_rule, "Library/Developer/Xcode/DerivedData", std::nullopt, 3});
        rules.push_back({home_rule, "Library/Caches/Homebrew", std::nullopt, 4});
    }
    rules.push_back({project_rule, "node_modules", "package.json", 0});
    rules.push_back({project_rule, "target", "Cargo.toml", 1});
    return rules;
}

std::string join_relative(std::string_view base, std::string_view relative) {
    std::string joined(base);
    for (std::string_view part : parts_of(relative)) joined = join_path(joined, part);
    return joined;
}

std::vector<CleanupCandidate> find_cleanup_candidates(const LocalFileSystem& fs, std::string_view folder,
                                                      const std::optional<std::string>& home,
                                                      std::span<const std::string> kept,
                                                      bool include_platform_caches) {
    const auto canonical = [&](std::string_view path) -> std::optional<std::string> {
        auto resolved = fs.canonicalize(path);
        return resolved ? std::optional(std::move(*resolved)) : std::nullopt;
    };
    const std::optional<std::string> project_base = canonical(folder);
    const std::optional<std::string> home_base = home ? canonical(*home) : std::nullopt;
    std::vector<CleanupCandidate> found;
    for (const CleanupRule& rule : cleanup_rules(include_platform_caches)) {
        const std::optional<std::string>& base = rule.kind == home_rule ? home_base : project_base;
        if (!base) continue;
        if (auto candidate = candidate_for(fs, rule, *base, kept)) found.push_back(std::move(*candidate));
    }
    return found;
}

} // namespace vorna::core

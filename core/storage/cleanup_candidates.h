// Cache folders that can be recreated and thrown away: a project's installed
// packages and build output beside their project file, and the package
// manager's download cache in the home folder. Fixed places only; nothing is
// searched for.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"

namespace vorna::core {

struct CleanupRule {
    std::uint8_t kind = 0; // 0: a folder beside a marker file in the examined folder; 1: below the home folder
    std::string path;      // relative, "/"-separated
    std::optional<std::string> marker;
    std::uint8_t category = 0;
    bool operator==(const CleanupRule&) const = default;
};

// The project file that must stand beside a project's cache folder.
struct CleanupMarker {
    std::string name;
    std::string fingerprint;
    FileIdentity identity;
    bool operator==(const CleanupMarker&) const = default;
};

// One found folder, with what is needed to find the same folder again and
// to notice that it changed.
struct CleanupCandidate {
    std::string path; // UTF-8, invalid bytes replaced
    std::string name;
    std::string parent; // as the open folder handle reached it
    std::string entry_name;
    std::string fingerprint; // "Folder:created:modified:0"
    std::optional<CleanupMarker> marker;
    FileIdentity parent_identity;
    FileIdentity identity;
    std::uint8_t category = 0;
    bool operator==(const CleanupCandidate&) const = default;
};

// Two candidates are the same exactly when path, identity and fingerprint
// are; ordered by path bytes, then identity, then fingerprint.
struct CleanupKey {
    std::string path;
    FileIdentity identity;
    std::string fingerprint;
    bool operator==(const CleanupKey&) const = default;
    auto operator<=>(const CleanupKey&) const = default;
};

CleanupKey cleanup_key(const CleanupCandidate& candidate);

// The rules in the order their candidates are listed; the platform caches of
// other systems only when asked for.
std::vector<CleanupRule> cleanup_rules(bool include_platform_caches);

// base joined with every "/"-separated part of relative.
std::string join_relative(std::string_view base, std::string_view relative);

// At most one candidate per rule, in rule order. Nothing is reported: a rule
// whose folder is missing, kept, not a folder, reached through a link or
// without its marker file simply gives no candidate.
std::vector<CleanupCandidate> find_cleanup_candidates(const LocalFileSystem& fs, std::string_view folder,
                                                      const std::optional<std::string>& home,
                                                      std::span<const std::string> kept,
                                                      bool include_platform_caches);

} // namespace vorna::core

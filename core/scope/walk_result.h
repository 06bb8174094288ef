// What a scope walk reports, and the verdict of a path against a scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorna::core {

struct WalkOutcome {
    enum class Kind : std::uint8_t {
        Real,    // the walk completed; `path` is where it led
        Reached, // the folder reached lies within one of the stop roots
        Stopped, // a folder was refused, or the path entered a remote mount
        Failed,  // not absolute, unreadable, too many links, "." or ".." after a file
    };
    Kind kind = Kind::Failed;
    std::string path; // links followed, "." and ".." applied; Real only

    static WalkOutcome real(std::string path) { return {Kind::Real, std::move(path)}; }
    static WalkOutcome reached() { return {Kind::Reached, {}}; }
    static WalkOutcome stopped() { return {Kind::Stopped, {}}; }
    static WalkOutcome failed() { return {Kind::Failed, {}}; }
    bool is_real() const { return kind == Kind::Real; }
    bool operator==(const WalkOutcome&) const = default;
};

struct ScopeWalkResult {
    bool has_identity = false; // Real only
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::string> rebased; // the path on a remote mount point's own letter case
    WalkOutcome outcome;
    bool entered_mount = false;
    bool is_folder = false; // false when unknown
};

enum class ScopeVerdict : std::uint8_t { Inside = 0, Covered = 1, RemoteMount = 2, Outside = 3 };

// Where a walk entered a remote mount: the mount point, and the path text at
// the crossing with the full text it stood for.
struct MountCrossing {
    std::string mount_point;
    bool entered = false;
    std::optional<std::string> crossing;
    std::optional<std::string> full;
};

} // namespace vorna::core

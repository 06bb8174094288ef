// Small operating-system adapters: the permission look-up and change of the
// context menu and scripted steps, the child hook that keeps one inherited
// descriptor open, safe delete's accept-everything check, and the first
// channel of interleaved sound samples.
#pragma once

#include <spawn.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "base/os_error.h"

namespace vorna::platform {

struct ModeAndOwnership {
    std::uint32_t mode = 0;
    // 1: owned by the effective user (or asked by root); 0: someone else's;
    // 2: unknown (not a file or folder, or unreadable).
    int owned = 2;
    bool operator==(const ModeAndOwnership&) const = default;
};

// Of a file or folder: its permission bits with set-user-id, set-group-id and
// sticky. Of anything else, links included: the whole mode word and owned 2.
// An unreadable path gives (0, 2).
ModeAndOwnership mode_and_ownership(std::string_view path);

// The nine permission bits from mode; set-user-id, set-group-id and sticky
// stay. Only a regular file or a folder is changed, and the check and the
// change go through one descriptor opened without following links, so a link
// swapped in is refused, never followed.
std::expected<void, base::OsError> set_permission_bits(std::string_view path, std::uint32_t mode);

// Adds to the spawn actions the step that clears the descriptor's
// close-on-exec flag in the child, so the started program inherits it; when
// that step fails in the child, the start fails with the system error.
std::expected<void, base::OsError> keep_inherited_fd(posix_spawn_file_actions_t& actions, int fd);

// Safe delete's check that accepts every item.
inline bool accept_every_item() { return true; }

// Of interleaved signed 16-bit little-endian samples, the first channel's, as
// floats in [-1, 1): one a whole frame of frame_size bytes (the channel count
// times two, so at least 2); a shorter rest is ignored.
std::vector<float> first_channel_samples(std::span<const std::uint8_t> bytes, std::size_t frame_size);

} // namespace vorna::platform

// One item's status as the window shows or checks it, links followed: what
// it is, its permission bits, size and modification time. Each call reads the
// disk once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/fs/item_kind.h"

namespace vorna::platform {

struct ItemStatus {
    core::FsItemKind kind = core::FsItemKind::Other; // never Link: links are followed
    std::uint32_t permission_bits = 0;               // the mode's low twelve bits
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0; // since 1970, negative before
};

// None when nothing can be reached at the path (a dangling link included).
std::optional<ItemStatus> followed_item_status(std::string_view path);
// True only when the system says nothing is there (a dangling link
// included); an item it may not look at is not missing.
bool followed_item_missing(std::string_view path);

} // namespace vorna::platform

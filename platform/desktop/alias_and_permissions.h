// Small file work of the context menu that the operating system does for the
// window: aliases (symbolic links beside the items) and permission changes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/os_error.h"
#include "core/text/ui_language.h"

namespace vorna::platform {

struct AliasOutcome {
    std::vector<std::string> created;
    std::vector<std::string> failures; // "name: reason"
};

// A symbolic link to each path beside it, named "{name} alias", then
// "{name} alias 2", 3, ... while the name is taken (a dangling link takes it
// too). Links are created without replacing anything, their target the
// absolute path itself. Roots and paths without a parent are skipped.
AliasOutcome make_alias_links(std::span<const std::string> paths, core::UiLanguage language);

// The nine permission bits after setting one class (0 owner, 1 group,
// 2 others) to a level (0 read and write, 1 read only, 2 no access). A
// folder's execute bit follows access; a file's stays as it was.
std::uint32_t permission_bits_with_level(std::uint32_t mode, std::uint8_t access_class, std::uint8_t level,
                                         bool folder);

enum class PermissionChange : std::uint8_t { changed, skipped };

// Changes the item's permissions through a descriptor opened without
// following a link, after checking that it is still the item first looked
// at, so that a link swapped in meanwhile cannot redirect the change. Items
// that are neither regular files nor folders are skipped; the set-id and
// sticky bits are kept.
std::expected<PermissionChange, base::OsError> change_permission_level(const std::string& path,
                                                                       std::uint8_t access_class, std::uint8_t level);

} // namespace vorna::platform

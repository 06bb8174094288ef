// Compressing chosen items into a new ZIP archive in two passes: every
// member is planned first from one consistent view of the items (with the
// identity of each), then written into a work folder in the destination while
// each item is re-opened and checked against its plan, so an item replaced
// meanwhile stops the task instead of mixing two states. Only a finished
// archive is moved into the destination, under a free name.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/fs/core_os.h"

namespace vorna::core {

struct ZipPlanItem {
    enum class Kind : std::uint8_t { File, Folder };

    std::string name;   // the member name; folders end with "/"
    std::string source; // where the item is on disk
    Kind kind = Kind::File;
    std::uint64_t size = 0; // when planned; 0 for folders
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const ZipPlanItem&) const = default;
};

inline constexpr std::size_t max_zip_plan_items = 200000;

using ProgressSink = std::function<void(const ProgressReport&)>;

// Appends the item, and for a folder everything below it depth first in the
// byte order of the names; links and special files inside are left out.
std::expected<void, ArchiveError> add_tree_to_zip(const CoreOs& os, const std::string& name, const std::string& source,
                                                  ZipPlanItem::Kind kind, std::uint64_t device, std::uint64_t inode,
                                                  std::uint64_t size, const CancelFlag& cancel,
                                                  std::vector<ZipPlanItem>& plan);

// The path of the new archive "{name}.zip" (the trimmed name, or the
// default archive name of the items) in the destination folder.
std::expected<std::string, ArchiveError> create_zip_archive(const CoreOs& os, std::string_view destination,
                                                            const std::vector<std::string>& items,
                                                            const std::optional<std::string>& name,
                                                            const CancelFlag& cancel, const ProgressSink& progress);

} // namespace vorna::core

// The walk of a folder scan: every entry below a folder, depth first in
// name order, without following links. It does not enter excluded folders,
// mount points kept out of the scan, folders its caller's filter refuses,
// or (unless asked) hidden names; it reports the folders it left out so the
// scan can tell files that are gone from files it could not see.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/item_kind.h"
#include "core/scope/exclusions.h"

namespace vorna::content {

inline constexpr std::string_view unreadable_folder_message = "폴더를 읽을 수 없습니다. (";

struct WalkEntry {
    std::string path;
    std::string_view name; // within path
    core::FsItemKind kind = core::FsItemKind::Other;
    std::uint64_t size = 0;
    std::optional<double> modified;
};

struct ScanWalkSetup {
    std::string_view root;                        // exclusion patterns are matched below it
    const core::ExcludeRules* rules = nullptr;
    std::span<const std::string> excluded_folders;
    std::span<const std::string> skip_mounts;
    bool include_hidden = false;
    // True: do not enter the folder (its files count as excluded).
    std::function<bool(std::string_view folder)> refuse_folder;
    const std::atomic<bool>* cancel = nullptr;
};

struct ScanWalkResult {
    std::vector<std::string> messages;
    // Folders not seen into: unreadable ones and mount points. Files indexed
    // below them are kept.
    std::vector<std::string> unseen;
    // Folders left out on purpose: excluded, hidden, refused. Files indexed
    // below them leave the index.
    std::vector<std::string> excluded;
    bool cancelled = false;
};

// The path lies at or below one of the folders (`path_within`).
bool path_within_any(std::string_view path, std::span<const std::string> folders);

// The visitor answers false to stop the walk.
using WalkVisitor = std::function<bool(const WalkEntry& entry)>;

ScanWalkResult walk_scan_folder(std::string_view folder, const ScanWalkSetup& setup, const WalkVisitor& visitor);

} // namespace vorna::content

// Brings the index in line with one folder of an indexed root: new and
// changed files (size or time differs from the stored stamp, compared
// exactly) and files queued for work again go to the batch indexer 48 at a
// time; files that have gone leave the index; an excluded folder has its
// files removed instead. A root that does not resolve now is not scanned and
// keeps its rows, and a cancelled scan keeps what it stored and removes nothing.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/indexer/batch_indexer.h"
#include "content/indexer/indexer_context.h"
#include "content/indexer/scan_report.h"

namespace vorna::content {

inline constexpr std::uint64_t finding_interval = 2000;

IndexResult<ScanReport> scan_folder(const IndexerContext& context, std::string_view root, std::string_view folder,
                                    const BatchOptions& options, const std::atomic<bool>& cancel,
                                    const ProgressSink& progress);

// The system's mount points below the folder, or below its canonical path.
std::vector<std::string> nested_mounts(const IndexerContext& context, std::string_view folder,
                                       std::optional<std::string_view> canonical_folder);

// The excluded folders that lie below the folder or below its canonical
// path, written below the folder.
std::vector<std::string> excluded_folders_under(const IndexerContext& context, std::string_view folder,
                                                std::optional<std::string_view> canonical_folder);

} // namespace vorna::content

// Brings the index in line for a list of paths that changed under a root,
// instead of walking the whole root: a path that is gone or has become
// unindexable leaves the index, a folder is scanned, and a single file is
// checked and, when its stamp differs, read and stored in a transaction of
// its own.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/indexer/batch_indexer.h"
#include "content/indexer/indexer_context.h"
#include "content/indexer/scan_report.h"

namespace vorna::content {

IndexResult<ScanReport> rescan_paths(const IndexerContext& context, std::string_view root,
                                     std::span<const std::string> paths, const BatchOptions& options,
                                     const std::atomic<bool>& cancel, const ProgressSink& progress);

IndexResult<ScanReport> rescan_file(const IndexerContext& context, std::string_view root,
                                    const std::optional<std::string>& canonical_root, std::string_view path,
                                    std::span<const std::string> skip_mounts, const std::atomic<bool>& cancel);

} // namespace vorna::content

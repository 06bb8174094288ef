// Takes a path and everything the index holds below it out of the index,
// sparing what belongs to a root registered inside the scanned root and what
// lies at or below a mount point kept out of the scan.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include "content/index/content_index.h"
#include "content/indexer/scan_report.h"

namespace vorna::content {

// One write transaction; the report's `removed` is the number of files taken out.
IndexResult<ScanReport> remove_indexed_path(ContentIndex& index, const std::atomic<bool>& stopped,
                                            std::string_view root, std::span<const std::string> skip_mounts,
                                            std::string_view path);

// Takes out the file row of exactly this path, if the index holds one (a
// file that has become a folder): 0 or 1 in `removed`.
IndexResult<ScanReport> remove_indexed_file(ContentIndex& index, const std::atomic<bool>& stopped,
                                            std::string_view path);

} // namespace vorna::content

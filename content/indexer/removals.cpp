#include "content/indexer/removals.h"

#include "core/path/path.h"

namespace vorna::content {

IndexResult<ScanReport> remove_indexed_path(ContentIndex& index, const std::atomic<bool>& stopped,
                                            std::string_view root, std::span<const std::string> skip_mounts,
                                            std::string_view path) {
    auto removed = index.with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<std::uint64_t> {
        auto keep = txn.collect_root_keys(root, skip_mounts);
        if (!keep) return std::unexpected(keep.error());
        for (const std::string& kept : *keep)
            if (core::path_within(path, kept)) return 0;
        auto file = txn.remove_file(path);
        if (!file) return std::unexpected(file.error());
        auto below = txn.remove_files_under(path, *keep);
        if (!below) return std::unexpected(below.error());
        return (*file ? 1u : 0u) + static_cast<std::uint64_t>(*below);
    });
    if (!removed) return std::unexpected(removed.error());
    ScanReport report;
    report.removed = *removed;
    return report;
}

IndexResult<ScanReport> remove_indexed_file(ContentIndex& index, const std::atomic<bool>& stopped,
                                            std::string_view path) {
    auto removed = index.with_write_txn(stopped, [&](IndexTxn& txn) { return txn.remove_file(path); });
    if (!removed) return std::unexpected(removed.error());
    ScanReport report;
    report.removed = *removed ? 1 : 0;
    return report;
}

} // namespace vorna::content

#include <string>
#include <vector>

#include "content/indexer/root_records.h"
#include "content/service/service_loop.h"
#include "content/sqlite/statement.h"

namespace vorna::content {

namespace {

// Takes everything at or below each folder out of the index, sparing what
// other configured roots inside it still hold; then the root's identity.
IndexResult<bool> forget_in(IndexTxn& txn, const std::vector<std::string>& folders,
                            const std::optional<std::string>& root) {
    for (const std::string& folder : folders) {
        auto keep = txn.collect_root_keys(folder, {});
        if (!keep) return std::unexpected(keep.error());
        if (auto removed = txn.remove_file(folder); !removed) return std::unexpected(removed.error());
        if (auto removed = txn.remove_files_under(folder, *keep); !removed) return std::unexpected(removed.error());
    }
    if (root)
        if (auto r = execute(txn.connection(), "DELETE FROM meta WHERE key = ?1", {root_record_key(*root)}); !r)
            return std::unexpected(r.error());
    return true;
}

} // namespace

void ServiceLoop::forget_folders(const std::vector<std::string>& paths, const std::optional<std::string>& root) {
    ContentIndex& index = *in.indexer.context.index;
    auto forgotten =
        index.with_write_txn(*in.indexer.context.stopped, [&](IndexTxn& txn) { return forget_in(txn, paths, root); });
    if (!forgotten) {
        notice(forgotten.error().display_text());
        return;
    }
    // Sets a fresh purge token and erases the removed text now; a purge that
    // cannot run leaves the token for a later turn.
    if (auto purged = index.mark_purge_pending(); !purged) notice(purged.error().display_text());
}

} // namespace vorna::content

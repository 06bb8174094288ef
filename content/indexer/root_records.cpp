#include "content/indexer/root_records.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "base/utf8.h"
#include "content/sqlite/statement.h"
#include "core/path/path.h"

namespace vorna::content {
namespace {

std::optional<std::string> real_path_of(std::string_view root) {
    if (root.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string text(root);
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

IndexError root_moved_error(std::string_view root) {
    return IndexError::sqlite(SQLITE_CANTOPEN, std::string(root_moved_message) + std::string(root) + ")");
}

} // namespace

std::string root_record_key(std::string_view root) {
    return std::string(root_record_prefix) + core::native_path(root);
}

IndexResult<std::optional<std::string>> check_root_identity(ContentIndex& index, const std::atomic<bool>& stopped,
                                                            std::string_view root) {
    const auto canonical = real_path_of(root);
    if (!canonical) return std::optional<std::string>{};
    const std::string key = root_record_key(root);
    const std::string canonical_text = base::utf8_lossy(*canonical);

    auto stored = index.meta_value(key);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) {
        auto registered = index.with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<std::string> {
            auto again = txn.meta_value(key);
            if (!again) return std::unexpected(again.error());
            if (*again) return **again; // another writer registered it first
            auto written = execute(txn.connection(),
                                   "INSERT INTO meta(key, value) VALUES (?1, ?2) "
                                   "ON CONFLICT(key) DO UPDATE SET value = ?2",
                                   {SqlValue(key), SqlValue(canonical_text)});
            if (!written) return std::unexpected(written.error());
            return canonical_text;
        });
        if (!registered) return std::unexpected(registered.error());
        *stored = std::move(*registered);
    }
    if (**stored != canonical_text) return std::unexpected(root_moved_error(root));
    return canonical;
}

} // namespace vorna::content

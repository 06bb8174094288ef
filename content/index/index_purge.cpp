// The deferred purge: makes removals physical (full-text segments merged,
// freed pages zeroed, the write-ahead log checkpointed and truncated). It is
// recorded in meta until a purge whose checkpoint was not blocked succeeds.
#include <sqlite3.h>

#include "content/index/content_index.h"
#include "content/sqlite/statement.h"

namespace vorna::content {

namespace {

const SqlValue purge_key() { return SqlValue(std::string("purge_pending")); }

// The busy flag of a truncating checkpoint.
IndexResult<std::int64_t> checkpoint(Connection& connection) {
    return query_row<std::int64_t>(connection, "PRAGMA wal_checkpoint(TRUNCATE)", {},
                                   [](const Statement& row) { return row.column_int(0); });
}

}  // namespace

IndexResult<void> purge_removed(Connection& connection) {
    auto token = optional_row(query_row<std::string>(connection, "SELECT value FROM meta WHERE key = ?1",
                                                     {purge_key()},
                                                     [](const Statement& row) { return row.column_text(0); }));
    if (!token) return std::unexpected(token.error());
    for (const char* optimize : {"INSERT INTO gram(gram) VALUES('optimize')",
                                 "INSERT INTO suffix(suffix) VALUES('optimize')"}) {
        if (auto r = execute(connection, optimize); !r) return std::unexpected(r.error());
    }
    auto busy = checkpoint(connection);
    if (!busy) return std::unexpected(busy.error());
    if (*busy != 0) return std::unexpected(IndexError::sqlite(SQLITE_BUSY, std::string(purge_busy)));
    if (*token) {
        if (auto r = execute(connection, "DELETE FROM meta WHERE key = ?1 AND value = ?2",
                             {purge_key(), SqlValue(**token)});
            !r) {
            return std::unexpected(r.error());
        }
    }
    // The delete above went into the log; empty it too.
    (void)checkpoint(connection);
    return {};
}

IndexResult<void> ContentIndex::mark_purge_pending() {
    std::lock_guard lock(mutex_);
    if (auto r = execute(connection_, "INSERT OR REPLACE INTO meta(key, value) VALUES (?1, lower(hex(randomblob(16))))",
                         {purge_key()});
        !r) {
        return std::unexpected(r.error());
    }
    return purge_removed(connection_);
}

IndexResult<void> ContentIndex::purge_if_pending() {
    std::lock_guard lock(mutex_);
    auto found = optional_row(query_row<bool>(connection_, "SELECT 1 FROM meta WHERE key = ?1", {purge_key()},
                                              [](const Statement&) -> IndexResult<bool> { return true; }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return {};
    // A retry must never stall the open or the service loop behind a reader.
    if (auto r = connection_.set_busy_timeout(0); !r) return r;
    auto purged = purge_removed(connection_);
    if (auto r = connection_.set_busy_timeout(index_busy_timeout_ms); !r) return r;
    return purged;
}

}  // namespace vorna::content

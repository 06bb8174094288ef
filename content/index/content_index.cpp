#include "content/index/content_index.h"

#include <sqlite3.h>

#include <limits>

#include "content/index/index_location.h"
#include "content/index/match_instances.h"
#include "content/index/word_suffixes.h"
#include "content/sqlite/statement.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {

constexpr int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr const char* schema_sql =
    "CREATE TABLE IF NOT EXISTS file (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    path TEXT NOT NULL UNIQUE,\n"
    "    size INTEGER NOT NULL,\n"
    "    modified REAL NOT NULL,\n"
    "    has_text INTEGER NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS body (id INTEGER PRIMARY KEY, text TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS vector (id INTEGER PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS fragment (\n"
    "    id INTEGER NOT NULL,\n"
    "    kind INTEGER NOT NULL,\n"
    "    seconds REAL NOT NULL,\n"
    "    data BLOB NOT NULL,\n"
    "    window REAL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS fragment_id ON fragment(id);\n"
    "CREATE TABLE IF NOT EXISTS pending (id INTEGER PRIMARY KEY);\n"
    "CREATE TABLE IF NOT EXISTS repage (id INTEGER PRIMARY KEY, tries INTEGER NOT NULL DEFAULT 0);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS gram USING fts5(grams);\n";

IndexError privacy_error(const base::OsError& error) {
    return IndexError::sqlite(SQLITE_CANTOPEN, std::string(index_private_failed) + error.display_text() + ")");
}

// A pragma assigned as a quoted text literal; a row it returns is ignored.
IndexResult<void> set_pragma(Connection& connection, const char* name, const char* value) {
    return for_each_row(connection, std::string("PRAGMA ") + name + " = '" + value + "'", {},
                        [](const Statement&) -> IndexResult<void> { return {}; });
}

IndexResult<void> add_window_column(Connection& connection) {
    auto present = has_window_column(connection);
    if (!present) return std::unexpected(present.error());
    if (*present) return {};
    auto altered = execute(connection, "ALTER TABLE fragment ADD COLUMN window REAL");
    if (altered) return {};
    // Another process may have added it meanwhile.
    auto again = has_window_column(connection);
    if (again && *again) return {};
    return std::unexpected(altered.error());
}

// Queues text PDFs stored before texts carried page breaks, once per database.
// Failures are dropped: the next open tries again.
void queue_pdfs_for_page_breaks(Connection& connection) {
    auto marked = query_row<std::string>(connection, "SELECT value FROM meta WHERE key = ?1",
                                         {SqlValue(std::string("pdf-pages"))},
                                         [](const Statement& row) { return row.column_text(0); });
    if (marked || !marked.error().is_no_rows()) return;
    if (!execute(connection, "BEGIN DEFERRED")) return;
    const bool done =
        execute(connection,
                "INSERT OR IGNORE INTO repage(id) SELECT id FROM file WHERE has_text = 1 AND lower(path) LIKE '%.pdf'")
            .has_value() &&
        execute(connection, "INSERT OR IGNORE INTO meta(key, value) VALUES (?1, '1')",
                {SqlValue(std::string("pdf-pages"))})
            .has_value() &&
        execute(connection, "COMMIT").has_value();
    if (!done && connection.in_transaction()) (void)execute(connection, "ROLLBACK");
}

}  // namespace

IndexResult<bool> has_window_column(Connection& connection) {
    auto found = query_row<bool>(connection, "SELECT 1 FROM pragma_table_info('fragment') WHERE name = 'window'", {},
                                 [](const Statement&) -> IndexResult<bool> { return true; });
    auto row = optional_row(std::move(found));
    if (!row) return std::unexpected(row.error());
    return row->has_value();
}

IndexResult<SharedContentIndex> open_content_index(const std::string& base_folder) {
    auto path = content_index_path(base_folder);
    if (!path) return std::unexpected(privacy_error(path.error()));
    auto connection = Connection::open(*path, open_flags);
    if (!connection) return std::unexpected(connection.error());
    if (auto timeout = connection->set_busy_timeout(index_busy_timeout_ms); !timeout) {
        return std::unexpected(timeout.error());
    }
    // The log is copied back into the file (two flushes to disk) once it
    // holds 8,192 pages (32 MiB) rather than SQLite's 1,000: a scan writes
    // each FTS page several times over as segments merge, and the copy and
    // its flushes came once every few batches. A log grown past 8 MiB is
    // cut back to that when it starts over.
    for (auto [name, value] : {std::pair{"journal_mode", "WAL"}, {"synchronous", "NORMAL"}, {"secure_delete", "ON"},
                               {"wal_autocheckpoint", "8192"}, {"journal_size_limit", "8388608"}}) {
        if (auto set = set_pragma(*connection, name, value); !set) return std::unexpected(set.error());
    }
    if (auto schema = connection->execute_batch(schema_sql + std::string(suffix_table_sql)); !schema) {
        return std::unexpected(schema.error());
    }
    if (auto registered = register_match_instances(*connection); !registered) {
        return std::unexpected(registered.error());
    }
    if (auto window = add_window_column(*connection); !window) return std::unexpected(window.error());
    queue_pdfs_for_page_breaks(*connection);
    mark_empty_index_suffixed(*connection);
    auto suffixed = suffix_rows_complete(*connection);

    auto index = std::make_shared<ContentIndex>(std::move(*connection), *path);
    // The connection has made its side files by now; check them too.
    if (auto again = content_index_path(base_folder); !again) return std::unexpected(privacy_error(again.error()));
    (void)index->purge_if_pending();
    if (suffixed && !*suffixed) index->start_suffix_fill();
    return index;
}

ContentIndex::~ContentIndex() {
    if (suffix_fill_.joinable()) {
        suffix_fill_.request_stop();
        suffix_fill_.join();
    }
}

void ContentIndex::start_suffix_fill() {
    suffix_fill_ = std::jthread([this](std::stop_token stop) { (void)fill_suffix_rows(stop); });
}

IndexResult<bool> ContentIndex::fill_suffix_rows(std::stop_token stop) {
    // Small batches, so that the indexing service and searches, which wait
    // for the same lock, wait briefly.
    constexpr std::size_t batch = 64;
    const std::atomic<bool> never_stopped{false};
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    while (!stop.stop_requested()) {
        auto done = with_write_txn(never_stopped, [&](IndexTxn& txn) {
            return content::fill_suffix_rows(txn.connection(), after, batch);
        });
        // A failed batch (another process holding the write lock past the
        // busy timeout) is tried again at the next open.
        if (!done || *done) return done;
    }
    return false;
}

std::unique_ptr<Connection> ContentIndex::borrow_reader() {
    {
        std::lock_guard lock(readers_mutex_);
        if (!readers_.empty()) {
            std::unique_ptr<Connection> reader = std::move(readers_.back());
            readers_.pop_back();
            return reader;
        }
    }
    auto connection = Connection::open(database_path_, open_flags & ~SQLITE_OPEN_CREATE);
    if (!connection || !connection->set_busy_timeout(index_busy_timeout_ms) ||
        !register_match_instances(*connection)) {
        return nullptr;
    }
    return std::make_unique<Connection>(std::move(*connection));
}

void ContentIndex::return_reader(std::unique_ptr<Connection> reader) {
    // A reader left inside a transaction (a failed read) would pin an old snapshot.
    if (reader->in_transaction()) return;
    std::lock_guard lock(readers_mutex_);
    readers_.push_back(std::move(reader));
}

IndexError index_service_stopped_error() {
    return IndexError::sqlite(SQLITE_CANTOPEN, std::string(index_service_stopped));
}

IndexResult<bool> ContentIndex::with_write_txn_store(const std::atomic<bool>& stopped, std::string_view path,
                                                     std::optional<FileStamp> prev_stamp,
                                                     std::uint8_t expected_pending, FileStamp new_stamp,
                                                     const StoreRequest& request) {
    return with_write_txn(stopped, [&](IndexTxn& txn) {
        return txn.store_file(path, prev_stamp, expected_pending, new_stamp, request);
    });
}

IndexResult<bool> ContentIndex::with_write_txn_repage(const std::atomic<bool>& stopped, std::string_view path,
                                                      std::uint64_t size, double modified,
                                                      const std::optional<std::string>& new_text,
                                                      const std::optional<std::vector<float>>& vector,
                                                      bool embedder_ready) {
    return with_write_txn(stopped, [&](IndexTxn& txn) {
        return txn.store_repage_result(path, size, modified, new_text, vector, embedder_ready);
    });
}

IndexResult<std::size_t> ContentIndex::with_write_txn_roots(const std::atomic<bool>& stopped, std::string_view root,
                                                            std::span<const std::string> further_folders,
                                                            std::span<const std::string> paths) {
    return with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<std::size_t> {
        auto keep = txn.collect_root_keys(root, further_folders);
        if (!keep) return std::unexpected(keep.error());
        std::size_t handed = 0;
        for (const std::string& path : paths) {
            bool kept = false;
            for (const std::string& folder : *keep) {
                if (core::path_within(path, folder)) {
                    kept = true;
                    break;
                }
            }
            if (kept) continue;
            if (auto removed = txn.remove_file(path); !removed) return std::unexpected(removed.error());
            ++handed;
        }
        return handed;
    });
}

}  // namespace vorna::content

#include "content/sqlite/connection.h"

#include <sqlite3.h>

#include <utility>

namespace vorna::content {

IndexResult<Connection> Connection::open(const std::string& path, int flags) {
    // SQLite's memory statistics (which nothing here reads) take one
    // process-wide lock on every allocation, which serialises reads on
    // several connections at once. The setting only takes before SQLite's
    // first use in the process; later it is refused and changes nothing.
    static const bool statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)statistics_off;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Without a handle (out of memory) there is no message to read.
        IndexError error = db ? IndexError::sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db))
                              : IndexError::sqlite(rc);
        sqlite3_close(db);
        return std::unexpected(std::move(error));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

IndexResult<void> Connection::execute_batch(const std::string& sql) {
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(error_of(rc));
    return {};
}

IndexResult<void> Connection::set_busy_timeout(int milliseconds) {
    const int rc = sqlite3_busy_timeout(db_, milliseconds);
    if (rc != SQLITE_OK) return std::unexpected(error_of(rc));
    return {};
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

IndexError Connection::error_of(int code) const {
    const int extended = sqlite3_extended_errcode(db_);
    // The connection's last error can be older than this failure; trust the
    // returned code when the two disagree.
    if ((extended & 0xff) != (code & 0xff)) return IndexError::sqlite(code, sqlite3_errstr(code));
    return IndexError::sqlite(extended, sqlite3_errmsg(db_));
}

}  // namespace vorna::content

// One SQLite connection, closed when it goes out of scope. Statements run
// through `Statement` (statement.h); fixed texts without parameters (schema
// batches, pragmas) through `execute_batch`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "content/sqlite/index_error.h"

struct sqlite3;

namespace vorna::content {

class Connection {
public:
    // flags: SQLite's open flags. Extended result codes are switched on.
    static IndexResult<Connection> open(const std::string& path, int flags);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return db_; }

    // Runs fixed statement texts one after another; any rows are dropped.
    IndexResult<void> execute_batch(const std::string& sql);
    IndexResult<void> set_busy_timeout(int milliseconds);
    // True while a transaction is open (autocommit is off).
    bool in_transaction() const;
    std::int64_t last_insert_rowid() const;
    // The error of a failed call that returned code, with the connection's message.
    IndexError error_of(int code) const;

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

}  // namespace vorna::content

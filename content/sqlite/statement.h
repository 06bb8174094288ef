// A prepared statement, finalised when it goes out of scope, and the helpers
// through which every single statement of the index runs: bound parameters
// only (the count checked against the statement's), one step judged by the
// rule "DONE is success, a row is an error", typed column reads that refuse a
// stored value of another type.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "content/sqlite/connection.h"

struct sqlite3_stmt;

namespace vorna::content {

struct SqlNull {
    bool operator==(const SqlNull&) const = default;
};
using SqlBlob = std::vector<std::uint8_t>;
// A value bound to a parameter: NULL, integer, real, text or blob.
using SqlValue = std::variant<SqlNull, std::int64_t, double, std::string, SqlBlob>;

class Statement {
public:
    static IndexResult<Statement> prepare(Connection& connection, std::string_view sql);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    int parameter_count() const;
    // Binds ?1, ?2, ... in order after checking the count.
    IndexResult<void> bind_all(std::span<const SqlValue> values);
    // One step: true for a row, false when done.
    IndexResult<bool> step();
    IndexResult<void> reset();

    int column_count() const;
    IndexResult<std::int64_t> column_int(int index) const;
    // An integer column read as a flag (non-zero is true).
    IndexResult<bool> column_bool(int index) const;
    // A real column; an integer stored there is converted.
    IndexResult<double> column_double(int index) const;
    IndexResult<std::string> column_text(int index) const;
    IndexResult<SqlBlob> column_blob(int index) const;

private:
    Statement(Connection& connection, sqlite3_stmt* stmt) : connection_(&connection), stmt_(stmt) {}
    IndexResult<int> checked_type(int index, std::initializer_list<int> accepted) const;

    Connection* connection_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Prepares, checks the parameter count, binds, steps once and resets: the
// number of changed rows, or an error (also when the statement gave a row).
IndexResult<std::int64_t> execute(Connection& connection, std::string_view sql, std::span<const SqlValue> values);
inline IndexResult<std::int64_t> execute(Connection& connection, std::string_view sql,
                                         std::initializer_list<SqlValue> values = {}) {
    return execute(connection, sql, std::span<const SqlValue>(values.begin(), values.size()));
}

// Prepares and binds, then calls on_row for every row until it returns an
// error or the rows end.
IndexResult<void> for_each_row(Connection& connection, std::string_view sql, std::span<const SqlValue> values,
                               const std::function<IndexResult<void>(const Statement&)>& on_row);
inline IndexResult<void> for_each_row(Connection& connection, std::string_view sql,
                                      std::initializer_list<SqlValue> values,
                                      const std::function<IndexResult<void>(const Statement&)>& on_row) {
    return for_each_row(connection, sql, std::span<const SqlValue>(values.begin(), values.size()), on_row);
}

// Steps once and reads the first row with read; no row is the no-rows error.
template <typename T>
IndexResult<T> query_row(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values,
                         const std::function<IndexResult<T>(const Statement&)>& read) {
    auto stmt = Statement::prepare(connection, sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto bound = stmt->bind_all(std::span<const SqlValue>(values.begin(), values.size())); !bound) {
        return std::unexpected(bound.error());
    }
    auto stepped = stmt->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (!*stepped) return std::unexpected(IndexError::of(IndexErrorKind::NoRows));
    return read(*stmt);
}

// A statement's changed-row count dropped: plain success or the error.
inline IndexResult<void> without_count(const IndexResult<std::int64_t>& changed) {
    if (!changed) return std::unexpected(changed.error());
    return {};
}

// Turns the no-rows error into none.
template <typename T>
IndexResult<std::optional<T>> optional_row(IndexResult<T> result) {
    if (result) return std::optional<T>(std::move(*result));
    if (result.error().is_no_rows()) return std::optional<T>();
    return std::unexpected(result.error());
}

// The index's named statement helpers.
IndexResult<std::int64_t> sql_execute_text(Connection& connection, std::string_view sql, std::string_view a);
IndexResult<std::int64_t> sql_execute_text2(Connection& connection, std::string_view sql, std::string_view a,
                                            std::string_view b);
IndexResult<std::int64_t> sql_execute_id(Connection& connection, std::string_view sql, std::int64_t id);
IndexResult<std::int64_t> sql_execute_list(Connection& connection, std::string_view sql,
                                           std::span<const SqlValue> values);

}  // namespace vorna::content

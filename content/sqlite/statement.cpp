#include "content/sqlite/statement.h"

#include <sqlite3.h>

#include <utility>

namespace vorna::content {

IndexResult<Statement> Statement::prepare(Connection& connection, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::unexpected(connection.error_of(rc));
    }
    return Statement(connection, stmt);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        connection_ = other.connection_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

int Statement::parameter_count() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

IndexResult<void> Statement::bind_all(std::span<const SqlValue> values) {
    const int expected = parameter_count();
    if (static_cast<int>(values.size()) != expected) {
        IndexError error = IndexError::of(IndexErrorKind::ParameterCount);
        error.given = static_cast<int>(values.size());
        error.expected = expected;
        return std::unexpected(std::move(error));
    }
    for (int i = 0; i < expected; ++i) {
        const SqlValue& value = values[static_cast<std::size_t>(i)];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (std::holds_alternative<SqlNull>(value)) {
            rc = sqlite3_bind_null(stmt_, at);
        } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt_, at, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt_, at, *d);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            rc = sqlite3_bind_text64(stmt_, at, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto& blob = std::get<SqlBlob>(value);
            // A null pointer would bind NULL; an empty blob stays a blob.
            rc = blob.empty() ? sqlite3_bind_zeroblob(stmt_, at, 0)
                              : sqlite3_bind_blob64(stmt_, at, blob.data(), blob.size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return std::unexpected(connection_->error_of(rc));
    }
    return {};
}

IndexResult<bool> Statement::step() {
    if (!stmt_) return false;  // an empty statement text
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(connection_->error_of(rc));
}

IndexResult<void> Statement::reset() {
    if (!stmt_) return {};
    const int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) return std::unexpected(connection_->error_of(rc));
    return {};
}

int Statement::column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

IndexResult<int> Statement::checked_type(int index, std::initializer_list<int> accepted) const {
    if (index < 0 || index >= column_count()) {
        IndexError error = IndexError::of(IndexErrorKind::ColumnRange);
        error.column = index;
        return std::unexpected(std::move(error));
    }
    const int type = sqlite3_column_type(stmt_, index);
    for (int ok : accepted) {
        if (type == ok) return type;
    }
    IndexError error = IndexError::of(IndexErrorKind::ColumnType);
    error.column = index;
    const char* name = sqlite3_column_name(stmt_, index);
    error.column_name = name ? name : "";
    error.stored_type = type;
    return std::unexpected(std::move(error));
}

IndexResult<std::int64_t> Statement::column_int(int index) const {
    auto type = checked_type(index, {SQLITE_INTEGER});
    if (!type) return std::unexpected(type.error());
    return sqlite3_column_int64(stmt_, index);
}

IndexResult<bool> Statement::column_bool(int index) const {
    auto value = column_int(index);
    if (!value) return std::unexpected(value.error());
    return *value != 0;
}

IndexResult<double> Statement::column_double(int index) const {
    auto type = checked_type(index, {SQLITE_FLOAT, SQLITE_INTEGER});
    if (!type) return std::unexpected(type.error());
    return sqlite3_column_double(stmt_, index);
}

IndexResult<std::string> Statement::column_text(int index) const {
    auto type = checked_type(index, {SQLITE_TEXT});
    if (!type) return std::unexpected(type.error());
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

IndexResult<SqlBlob> Statement::column_blob(int index) const {
    auto type = checked_type(index, {SQLITE_BLOB});
    if (!type) return std::unexpected(type.error());
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
    return bytes ? SqlBlob(bytes, bytes + size) : SqlBlob();
}

namespace {

IndexResult<Statement> prepared_and_bound(Connection& connection, std::string_view sql,
                                          std::span<const SqlValue> values) {
    auto stmt = Statement::prepare(connection, sql);
    if (!stmt) return stmt;
    if (auto bound = stmt->bind_all(values); !bound) return std::unexpected(bound.error());
    return stmt;
}

}  // namespace

IndexResult<std::int64_t> execute(Connection& connection, std::string_view sql, std::span<const SqlValue> values) {
    auto stmt = prepared_and_bound(connection, sql, values);
    if (!stmt) return std::unexpected(stmt.error());
    auto stepped = stmt->step();
    if (!stepped) {
        (void)stmt->reset();
        return std::unexpected(stepped.error());
    }
    if (*stepped) {
        (void)stmt->reset();
        return std::unexpected(IndexError::of(IndexErrorKind::ReturnedRows));
    }
    if (auto reset = stmt->reset(); !reset) return std::unexpected(reset.error());
    return sqlite3_changes64(connection.handle());
}

IndexResult<void> for_each_row(Connection& connection, std::string_view sql, std::span<const SqlValue> values,
                               const std::function<IndexResult<void>(const Statement&)>& on_row) {
    auto stmt = prepared_and_bound(connection, sql, values);
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
        auto stepped = stmt->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) return {};
        if (auto handled = on_row(*stmt); !handled) return handled;
    }
}

IndexResult<std::int64_t> sql_execute_text(Connection& connection, std::string_view sql, std::string_view a) {
    return execute(connection, sql, {SqlValue(std::string(a))});
}

IndexResult<std::int64_t> sql_execute_text2(Connection& connection, std::string_view sql, std::string_view a,
                                            std::string_view b) {
    return execute(connection, sql, {SqlValue(std::string(a)), SqlValue(std::string(b))});
}

IndexResult<std::int64_t> sql_execute_id(Connection& connection, std::string_view sql, std::int64_t id) {
    return execute(connection, sql, {SqlValue(id)});
}

IndexResult<std::int64_t> sql_execute_list(Connection& connection, std::string_view sql,
                                           std::span<const SqlValue> values) {
    return execute(connection, sql, values);
}

}  // namespace vorna::content

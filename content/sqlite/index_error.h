// The error of every content index operation: an SQLite failure (with the
// codes SQLite reported and an optional own message) or one of the
// statement-level faults the wrapper detects before or after SQLite runs.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vorna::content {

enum class IndexErrorKind {
    Sqlite,
    NoRows,          // a query that must return a row returned none
    ReturnedRows,    // a statement that must not return rows returned one
    ParameterCount,  // supplied parameters differ from the statement's
    ColumnType,      // a column's stored type differs from the type read
    ColumnRange,     // a column index past the row's columns
};

struct IndexError {
    IndexErrorKind kind = IndexErrorKind::Sqlite;
    int primary_code = 0;
    int extended_code = 0;
    std::optional<std::string> message;
    // ParameterCount: given and expected. ColumnType and ColumnRange: column.
    int given = 0;
    int expected = 0;
    int column = 0;
    std::string column_name;
    int stored_type = 0;  // SQLite's fundamental type code of the stored value

    static IndexError sqlite(int extended_code, std::optional<std::string> message = std::nullopt);
    static IndexError of(IndexErrorKind kind) { return IndexError{.kind = kind}; }

    bool is_no_rows() const { return kind == IndexErrorKind::NoRows; }
    bool is_busy() const { return kind == IndexErrorKind::Sqlite && primary_code == 5; }
    // The message when there is one, else a description of the failure.
    std::string display_text() const;
};

template <typename T>
using IndexResult = std::expected<T, IndexError>;

}  // namespace vorna::content

#include "content/sqlite/index_error.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace vorna::content {

IndexError IndexError::sqlite(int extended_code, std::optional<std::string> message) {
    return IndexError{.kind = IndexErrorKind::Sqlite,
                      .primary_code = extended_code & 0xff,
                      .extended_code = extended_code,
                      .message = std::move(message)};
}

namespace {

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "INTEGER";
        case SQLITE_FLOAT: return "REAL";
        case SQLITE_TEXT: return "TEXT";
        case SQLITE_BLOB: return "BLOB";
        case SQLITE_NULL: return "NULL";
        default: return "unknown";
    }
}

}  // namespace

std::string IndexError::display_text() const {
    if (message) return *message;
    switch (kind) {
        case IndexErrorKind::Sqlite:
            return fmt::format("{} (code {})", sqlite3_errstr(extended_code), extended_code);
        case IndexErrorKind::NoRows: return "the query found no row";
        case IndexErrorKind::ReturnedRows: return "the statement returned a row where none was expected";
        case IndexErrorKind::ParameterCount:
            return fmt::format("the statement takes {1} parameters but was given {0}", given, expected);
        case IndexErrorKind::ColumnType:
            return fmt::format("column {} ({}) holds {} where another type was read", column, column_name,
                               type_name(stored_type));
        case IndexErrorKind::ColumnRange: return fmt::format("no column {} in the row", column);
    }
    return "unknown index error";
}

}  // namespace vorna::content

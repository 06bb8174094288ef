// The error every layer reports for a failed system call or a refused input:
// the kind of the failure, and either the operating system's error number or
// a fixed message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna::base {

enum class ErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    InvalidData,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    CrossesDevices,
    Unsupported,
    WriteZero,
    Interrupted,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StorageFull,
    UnexpectedEof,
    OutOfMemory,
    Other,
};

struct OsError {
    ErrorKind kind = ErrorKind::Other;
    int code = 0;        // errno, or 0 when the error carries no system code
    std::string message; // fixed text, empty for system errors and bare kinds
    // The row of the text catalog the fixed text comes from, so the window can
    // show it in its own language; `message` holds its Korean form for logs.
    std::optional<std::uint16_t> text_row;
    // The values of the row's placeholders (a path, a program's own words).
    std::vector<std::pair<std::string, std::string>> text_values;
    // Placeholders whose value is a failure of its own, shown in the same
    // language (the rename's error inside "could not rename or roll back").
    std::vector<std::pair<std::string, OsError>> text_errors;

    static OsError os(int errno_value);
    static OsError last_os();
    static OsError with_message(ErrorKind kind, std::string_view message);
    static OsError bare(ErrorKind kind) { return OsError{.kind = kind}; }

    // The fixed message, the system's description with its number ("No such
    // file or directory (os error 2)"), or the kind's own description.
    std::string display_text() const;
    bool is_not_found() const { return kind == ErrorKind::NotFound; }
    bool operator==(const OsError&) const = default;
};

ErrorKind error_kind_of_errno(int errno_value);
std::string_view error_kind_description(ErrorKind kind);

} // namespace vorna::base

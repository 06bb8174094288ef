#include "base/os_error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace vorna::base {

ErrorKind error_kind_of_errno(int e) {
    switch (e) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EINVAL: return ErrorKind::InvalidInput;
    case ENOTDIR: return ErrorKind::NotADirectory;
    case EISDIR: return ErrorKind::IsADirectory;
    case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
    case EXDEV: return ErrorKind::CrossesDevices;
    case ENOSYS:
    case EOPNOTSUPP: return ErrorKind::Unsupported;
    case EINTR: return ErrorKind::Interrupted;
    case EROFS: return ErrorKind::ReadOnlyFilesystem;
    case ELOOP: return ErrorKind::FilesystemLoop;
    case ENOSPC: return ErrorKind::StorageFull;
    default: return ErrorKind::Other;
    }
}

std::string_view error_kind_description(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NotFound: return "entity not found";
    case ErrorKind::PermissionDenied: return "permission denied";
    case ErrorKind::AlreadyExists: return "entity already exists";
    case ErrorKind::InvalidInput: return "invalid input parameter";
    case ErrorKind::InvalidData: return "invalid data";
    case ErrorKind::NotADirectory: return "not a directory";
    case ErrorKind::IsADirectory: return "is a directory";
    case ErrorKind::DirectoryNotEmpty: return "directory not empty";
    case ErrorKind::CrossesDevices: return "cross-device link or rename";
    case ErrorKind::Unsupported: return "unsupported";
    case ErrorKind::WriteZero: return "write zero";
    case ErrorKind::Interrupted: return "operation interrupted";
    case ErrorKind::ReadOnlyFilesystem: return "read-only filesystem or storage medium";
    case ErrorKind::FilesystemLoop: return "filesystem loop or indirection limit";
    case ErrorKind::StorageFull: return "no storage space";
    case ErrorKind::UnexpectedEof: return "unexpected end of file";
    case ErrorKind::OutOfMemory: return "out of memory";
    case ErrorKind::Other: return "other error";
    }
    return "other error";
}

OsError OsError::os(int errno_value) { return OsError{.kind = error_kind_of_errno(errno_value), .code = errno_value}; }

OsError OsError::last_os() { return os(errno); }

OsError OsError::with_message(ErrorKind kind, std::string_view message) {
    return OsError{.kind = kind, .message = std::string(message)};
}

std::string OsError::display_text() const {
    if (!message.empty()) return message;
    if (code != 0) {
        char buffer[256];
        // GNU strerror_r returns the text, which may or may not live in buffer.
        const char* text = strerror_r(code, buffer, sizeof buffer);
        return fmt::format("{} (os error {})", text, code);
    }
    return std::string(error_kind_description(kind));
}

} // namespace vorna::base

// The error every file-system operation of the core reports: the kind of the
// failure, and either the operating system's error number or a fixed message.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "core/text/os_error_text.h"

namespace vorna::core {

using ErrorKind = base::ErrorKind;
using FsError = base::OsError;
using base::error_kind_description;
using base::error_kind_of_errno;

template <class T> using FsResult = std::expected<T, FsError>;

inline std::unexpected<FsError> fs_fail(FsError error) { return std::unexpected(std::move(error)); }
inline std::unexpected<FsError> os_fail(int errno_value) { return std::unexpected(FsError::os(errno_value)); }
inline std::unexpected<FsError> last_os_fail() { return std::unexpected(FsError::last_os()); }
inline std::unexpected<FsError> message_fail(ErrorKind kind, std::string_view message) {
    return std::unexpected(FsError::with_message(kind, message));
}

// A failure with a text of the catalog (see text_error).
inline std::unexpected<FsError> text_fail(ErrorKind kind, TextId row,
                                          std::vector<std::pair<std::string, std::string>> values = {},
                                          std::vector<std::pair<std::string, FsError>> errors = {}) {
    return std::unexpected(text_error(kind, row, std::move(values), std::move(errors)));
}

inline bool is_not_found_error(const FsError& error) { return error.is_not_found(); }
template <class T> bool is_not_found_error(const FsResult<T>& result) {
    return !result.has_value() && is_not_found_error(result.error());
}


} // namespace vorna::core

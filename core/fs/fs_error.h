// The error every file-system operation of the core reports: the kind of the
// failure, and either the operating system's error number or a fixed message.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/os_error.h"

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

inline bool is_not_found_error(const FsError& error) { return error.is_not_found(); }
template <class T> bool is_not_found_error(const FsResult<T>& result) {
    return !result.has_value() && is_not_found_error(result.error());
}

// Fixed texts of the file-system layer.
namespace fs_text {
inline constexpr std::string_view unusable_name = "사용할 수 없는 이름입니다.";
inline constexpr std::string_view nul_in_path = "경로에 널 문자가 있습니다.";
inline constexpr std::string_view nul_in_name = "이름에 널 문자가 있습니다.";
inline constexpr std::string_view nul_in_file_name = "file name contained an unexpected NUL byte";
inline constexpr std::string_view item_changed = "항목이 확인한 뒤에 다른 항목으로 바뀌었습니다.";
inline constexpr std::string_view write_zero = "failed to write whole buffer";
inline constexpr std::string_view not_regular_file = "일반 파일이 아닙니다.";
inline constexpr std::string_view not_absolute = "절대 경로가 아닙니다.";
inline constexpr std::string_view too_many_links = "링크가 너무 많습니다.";
inline constexpr std::string_view target_exists = "대상이 이미 있습니다.";
inline constexpr std::string_view cannot_copy_kind = "복사할 수 없는 파일 유형입니다.";
inline constexpr std::string_view no_work_folder = "작업 폴더를 만들 수 없습니다.";
inline constexpr std::string_view not_within_folder = "폴더 안의 파일이 아닙니다.";
} // namespace fs_text

} // namespace vorna::core

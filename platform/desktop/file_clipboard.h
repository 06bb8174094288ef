// Copy, cut and paste of files with other programs, through the desktop's
// clipboard tools (wl-copy/wl-paste under Wayland when installed, xclip
// otherwise). The object keeps no state: every call runs the tools afresh
// and blocks its caller, writes for at most 5 seconds and reads for at most
// clipboard_read_time_limit per tool run.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/clipboard/file_clipboard.h"

namespace vorna::platform {

inline constexpr std::string_view copied_files_type = "x-special/gnome-copied-files";
inline constexpr std::string_view uri_list_type = "text/uri-list";

// A reading tool that has not answered by then is killed: paste must not
// freeze on a clipboard owner that hangs.
inline constexpr auto clipboard_read_time_limit = std::chrono::seconds(5);
// Far beyond any real file list (100,000 long paths); more is refused, not cut.
inline constexpr std::size_t clipboard_read_limit = std::size_t{16} << 20;

struct ClipboardFilesRead {
    std::optional<core::ClipboardList> files; // none: the clipboard offers no file list
    std::uint64_t stamp = 0;
};

class ToolFileClipboard final : public core::FileClipboard {
public:
    // core::FileClipboard, for the windows.
    std::expected<core::FileClipboardContent, core::FileClipboardError> read(std::stop_token stop) const override;
    std::expected<void, std::string> write(const core::ClipboardList& list) const override;

    std::expected<void, base::OsError> write_files(const core::ClipboardList& files) const;
    std::expected<std::optional<core::ClipboardList>, base::OsError> read_files(std::stop_token stop = {}) const;
    std::optional<std::uint64_t> clipboard_stamp(std::stop_token stop = {}) const;
    std::expected<ClipboardFilesRead, base::OsError> read_files_with_stamp(std::stop_token stop = {}) const;
};

// The file-list type a paste reads of the offered types, the copied-files
// form first; none when the clipboard offers no file list.
std::optional<std::string_view> file_list_type(std::span<const std::string> types);
// The types the clipboard owner offers, one a line as the tool lists them.
std::expected<std::vector<std::string>, base::OsError> list_clipboard_types(std::stop_token stop = {});
// The clipboard's text of one type; none when it cannot be read or is blank.
std::optional<std::string> read_clipboard_type(std::string_view type, std::stop_token stop = {});
// Tells two readings apart: SipHash-1-3 (keys zero) over the types and the content.
std::uint64_t clipboard_stamp(std::span<const std::string> types, std::optional<std::string_view> content);
// The tool's output as lines: split at line feeds, a carriage return before
// one dropped, nothing after a final line feed.
std::vector<std::string> clipboard_type_lines(std::string_view output);

} // namespace vorna::platform

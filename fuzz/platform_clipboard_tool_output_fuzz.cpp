// What a clipboard tool prints, which whatever program owns the clipboard
// decides: the type list always splits into lines without line feeds, and a
// file list read from it names only absolute paths.
#include "core/clipboard/clipboard_files.h"
#include "core/path/path.h"
#include "fuzz/fuzz_input.h"
#include "platform/desktop/file_clipboard.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    const auto lines = clipboard_type_lines(text);
    for (const auto& line : lines) vorna::fuzz::require(line.find('\n') == std::string::npos, "one line each");
    (void)clipboard_stamp(lines, text);
    if (const auto list = vorna::core::parse_copied_files(text)) {
        for (const auto& path : list->paths) vorna::fuzz::require((path.starts_with('/') || vorna::core::is_windows_style_path(path)), "paths are absolute");
    }
    for (const auto& path : vorna::core::parse_uri_list(text))
        vorna::fuzz::require((path.starts_with('/') || vorna::core::is_windows_style_path(path)), "paths are absolute");
    return 0;
}

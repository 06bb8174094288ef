// File URLs from outside (clipboard lists, drops, the file chooser, the
// desktop, earlier applications' records): a URL that reads gives an
// absolute path without a NUL or a trailing "/", written again it reads back
// the same, and the drive form differs only where the path is a drive path;
// the line end or NUL a list puts after a URL changes nothing, and the URLs
// of a list are its trimmed lines.
#include "base/file_url.h"
#include "base/percent_encoding.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    const auto path = file_url_to_path(text);
    const auto drive = file_url_to_path(text, DrivePaths::drive_letters);
    for (const std::string_view url : uri_list_urls(text))
        vorna::fuzz::require(!url.empty() && trim_url(url) == url && url.find('\n') == std::string_view::npos &&
                                 !url.starts_with('#'),
                             "a list's URLs are its trimmed lines");
    using namespace std::string_view_literals;
    vorna::fuzz::require(file_url_to_path(std::string(text) + std::string("\r\n\0"sv)) == path,
                         "a line end and a NUL after a URL change nothing");
    vorna::fuzz::require(path.has_value() == drive.has_value(), "both forms take the same URLs");
    if (!path) return 0;
    vorna::fuzz::require(path->starts_with('/'), "a path is absolute");
    vorna::fuzz::require(path->find('\0') == std::string::npos, "a path holds no NUL");
    vorna::fuzz::require(*path == "/" || !path->ends_with('/'), "no trailing slash but the root");
    vorna::fuzz::require(file_url_to_path("file://" + percent_encode(*path, "-._~/")) == path,
                         "a path written as a URL reads back");
    if (*drive != *path)
        vorna::fuzz::require("/" + *drive == *path && drive->size() >= 2 && (*drive)[1] == ':',
                             "the drive form only drops the slash before a drive");
    return 0;
}

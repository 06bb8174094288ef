#include "core/locations/item_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/read_dir.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 12> text_preview_extensions = {
    "md", "js", "ts", "txt", "csv", "log", "xml", "css", "yml", "json", "html", "yaml"};

ItemPreview error_of(int errno_value) { return {ItemPreview::Error{base::OsError::os(errno_value)}}; }

ItemPreview folder_preview(const std::string& path) {
    FsResult<std::vector<std::string>> raw = read_dir_raw_names(path);
    if (!raw) return {ItemPreview::Error{std::move(raw.error())}};
    struct Named {
        std::string lowered;
        std::string name;
    };
    std::vector<Named> names;
    names.reserve(raw->size());
    for (const std::string& bytes : *raw) {
        std::string name = base::utf8_lossy(bytes);
        names.push_back({lower_case(name), std::move(name)});
    }
    std::ranges::stable_sort(names, {}, &Named::lowered);
    ItemPreview::Folder preview;
    preview.truncated = names.size() > preview_name_limit;
    names.resize(std::min(names.size(), preview_name_limit));
    for (Named& named : names) preview.names.push_back(std::move(named.name));
    return {std::move(preview)};
}

ItemPreview text_preview(const std::string& path, std::uint64_t size) {
    if (path.find('\0') != std::string::npos) return error_of(EINVAL);
    base::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return error_of(errno);
    std::string bytes(preview_text_limit, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error_of(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return {ItemPreview::Text{.truncated = size > got, .text = base::utf8_lossy(bytes)}};
}

} // namespace

ItemPreview item_preview(std::string_view path_view) {
    const std::string path(path_view);
    struct stat status {};
    if (path.find('\0') != std::string::npos) return error_of(EINVAL);
    if (lstat(path.c_str(), &status) != 0) return error_of(errno);
    if (S_ISDIR(status.st_mode)) return folder_preview(path);
    if (S_ISLNK(status.st_mode)) return {ItemPreview::SymbolicLink{}};
    if (!S_ISREG(status.st_mode)) return {ItemPreview::Unknown{}};
    // A regular file's path ends in its name: no trailing "/", "." or "..".
    const std::string name = base::utf8_lossy(path_file_name(path));
    if (is_text_preview_extension(name)) return text_preview(path, static_cast<std::uint64_t>(status.st_size));
    const PreviewKind kind = preview_kind_for_name(name);
    if (kind == PreviewKind::None) return {ItemPreview::Unknown{}};
    return {ItemPreview::Kind{kind}};
}

bool is_text_preview_extension(std::string_view name) {
    const std::string extension = ascii_lower(name_extension(name));
    return std::ranges::find(text_preview_extensions, extension) != text_preview_extensions.end();
}

} // namespace vorna::core

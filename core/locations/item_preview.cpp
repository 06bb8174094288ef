#include "core/locations/item_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 12> text_preview_extensions = {
    "md", "js", "ts", "txt", "csv", "log", "xml", "css", "yml", "json", "html", "yaml"};

ItemPreview error_of(int errno_value) { return {ItemPreview::Error{base::OsError::os(errno_value)}}; }

struct CloseDir {
    void operator()(DIR* folder) const { closedir(folder); }
};

// The last component with trailing separators and "." components ignored;
// empty for the root and for "..".
std::string_view preview_file_name(std::string_view path) {
    while (true) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        if (path.ends_with("/.")) {
            path.remove_suffix(1);
        } else {
            break;
        }
    }
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}

ItemPreview folder_preview(const std::string& path) {
    std::unique_ptr<DIR, CloseDir> folder(opendir(path.c_str()));
    if (!folder) return error_of(errno);
    struct Named {
        std::string lowered;
        std::string name;
    };
    std::vector<Named> names;
    while (std::optional<std::string> name = next_entry_name(*folder)) {
        names.push_back({lower_case(*name), std::move(*name)});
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
    const std::string name = base::utf8_lossy(preview_file_name(path));
    if (!S_ISREG(status.st_mode)) return {ItemPreview::Unknown{}};
    if (is_text_preview_extension(name)) return text_preview(path, static_cast<std::uint64_t>(status.st_size));
    const PreviewKind kind = preview_kind_for_name(name);
    if (kind == PreviewKind::None) return {ItemPreview::Unknown{}};
    return {ItemPreview::Kind{kind}};
}

bool is_text_preview_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    std::string extension(name.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::ranges::find(text_preview_extensions, extension) != text_preview_extensions.end();
}

std::optional<std::string> next_entry_name(DIR& folder) {
    while (true) {
        errno = 0;
        const dirent* entry = readdir(&folder);
        // A failed read ends the names like the end of the folder does:
        // readdir cannot step past an entry it could not read.
        if (entry == nullptr) return std::nullopt;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        return base::utf8_lossy(name);
    }
}

} // namespace vorna::core

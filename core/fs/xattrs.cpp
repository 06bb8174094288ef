#include "core/fs/xattrs.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace vorna::core {

std::vector<std::string> user_xattr_names(std::string_view raw_list) {
    std::vector<std::string> kept;
    for (std::size_t start = 0; start < raw_list.size();) {
        std::size_t end = raw_list.find('\0', start);
        if (end == std::string_view::npos) end = raw_list.size();
        std::string_view name = raw_list.substr(start, end - start);
        if (name.starts_with("user.")) kept.emplace_back(name);
        start = end + 1;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}


namespace {

// Attribute functions report a NUL in a path or name as kind Other.
FsResult<std::string> xattr_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return text_fail(ErrorKind::Other, text::path_has_nul);
    return std::string(text);
}

} // namespace

namespace {

// Reads the user attributes through two calls: list(buffer, size) and
// get(name, buffer, size), each answering like llistxattr / lgetxattr.
template <typename List, typename Get>
FsResult<XattrList> read_user_xattrs_with(List list_names, Get get_value) {
    std::string names;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = list_names(nullptr, 0);
        if (size < 0) {
            if (errno == EOPNOTSUPP) return XattrList{};
            return last_os_fail();
        }
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = size == 0 ? 0 : list_names(names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE || attempt >= 7) return last_os_fail();
    }
    if (names.empty()) return XattrList{};
    std::vector<std::string> kept = user_xattr_names(names);
    XattrList list;
    for (auto& name : kept) {
        std::string value;
        for (int attempt = 0;; ++attempt) {
            const ssize_t size = get_value(name.c_str(), nullptr, 0);
            if (size < 0) return last_os_fail();
            value.assign(static_cast<std::size_t>(size), '\0');
            const ssize_t got = size == 0 ? 0 : get_value(name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE || attempt >= 7) return last_os_fail();
        }
        list.emplace_back(std::move(name), std::move(value));
    }
    return list;
}

} // namespace

FsResult<XattrList> read_user_xattrs(std::string_view path_text) {
    auto path = xattr_text(path_text);
    if (!path) return std::unexpected(path.error());
    const char* p = path->c_str();
    return read_user_xattrs_with([p](char* buffer, std::size_t size) { return ::llistxattr(p, buffer, size); },
                                 [p](const char* name, void* buffer, std::size_t size) {
                                     return ::lgetxattr(p, name, buffer, size);
                                 });
}

FsResult<XattrList> read_user_xattrs_of(int fd) {
    return read_user_xattrs_with([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); },
                                 [fd](const char* name, void* buffer, std::size_t size) {
                                     return ::fgetxattr(fd, name, buffer, size);
                                 });
}

FsResult<void> set_xattr(std::string_view path_text, std::string_view name_text, std::string_view value) {
    auto path = xattr_text(path_text);
    if (!path) return std::unexpected(path.error());
    auto name = xattr_text(name_text);
    if (!name) return std::unexpected(name.error());
    if (::lsetxattr(path->c_str(), name->c_str(), value.data(), value.size(), 0) != 0) return last_os_fail();
    return {};
}

} // namespace vorna::core

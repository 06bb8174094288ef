#include "core/fs/path_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/fs/c_path.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

std::optional<std::string> current_folder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

std::optional<std::string> real_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool is_link_or_missing(const std::string& path) {
    struct stat st{};
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0) return true;
    return S_ISLNK(st.st_mode);
}

} // namespace

std::string absolute_path_text(std::string_view path) {
    if (path.empty()) return std::string(path);
    std::string source(path);
    std::string full = "/";
    if (!path.starts_with('/')) {
        auto cwd = current_folder();
        if (!cwd) return std::string(path);
        source = *cwd + "/" + source;
    } else if (path.starts_with("//") && !path.starts_with("///")) {
        full = "//"; // exactly two leading slashes may mean something of their own
    }
    std::string_view rest(source);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (part.empty() || part == ".") continue;
        if (!full.ends_with('/')) full += '/';
        full += part;
    }
    if (path.ends_with('/') && !full.ends_with('/')) full += '/';
    return full;
}

std::string resolve_existing_prefix(std::string_view path) {
    const std::string absolute = absolute_path_text(path);
    if (!is_link_or_missing(absolute))
        if (auto resolved = real_path(absolute)) return *resolved;
    std::string folder = absolute;
    std::vector<std::string> below; // split-off names, deepest first
    for (;;) {
        auto [parent, name] = split_last_component(folder);
        if (name.empty() || name == "." || name == ".." || parent.empty()) return absolute;
        below.push_back(std::move(name));
        folder = std::move(parent);
        if (auto resolved = real_path(folder)) {
            std::string result = std::move(*resolved);
            for (auto it = below.rbegin(); it != below.rend(); ++it) result = join_child(result, *it);
            return result;
        }
    }
}

bool same_folded_path(std::string_view a, std::string_view b) { return path_key(a) == path_key(b); }

} // namespace vorna::core

#include "platform/probes/path_inside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorna::platform {

namespace {

std::optional<std::string> real_path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// The path's components; "." and empty ones left out. None for "..".
std::optional<std::vector<std::string>> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t at = 0; at < count; ++at)
        path += "/" + parts[at];
    return path.empty() ? "/" : path;
}

} // namespace

bool path_inside_root(std::string_view path, std::string_view root) {
    if (path.empty() || path.front() != '/') return false;
    const std::optional<std::vector<std::string>> parts = components(path);
    if (!parts) return false;
    const std::optional<std::string> real_root = real_path(std::string(root));
    if (!real_root) return false;

    // The deepest ancestor that resolves; the missing names below it are kept.
    std::size_t kept = parts->size();
    std::optional<std::string> resolved;
    for (;;) {
        const std::string candidate = joined(*parts, kept);
        resolved = real_path(candidate);
        if (resolved) break;
        struct stat link {};
        if (::lstat(candidate.c_str(), &link) == 0) return false; // there, but its link leads nowhere
        if (kept == 0) return false;
        --kept;
    }
    std::string full = *resolved;
    for (std::size_t at = kept; at < parts->size(); ++at)
        full += (full.back() == '/' ? "" : "/") + (*parts)[at];

    if (full == *real_root) return true;
    const std::string prefix = real_root->back() == '/' ? *real_root : *real_root + "/";
    return full.starts_with(prefix);
}

namespace {

// The identity of the folder the path names, read from one open descriptor
// whose own resolved place is what is tested against the root, so that the
// two answers are about the same folder.
struct FolderState {
    bool inside = false;
    std::optional<CheckedFolder::Identity> identity;
};

FolderState folder_state(std::string_view path, std::string_view root) {
    const int fd = ::open(std::string(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {.inside = path_inside_root(path, root), .identity = std::nullopt};
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0;
    const bool inside = path_inside_root("/proc/self/fd/" + std::to_string(fd), root);
    ::close(fd);
    if (!read) return {};
    return {.inside = inside, .identity = CheckedFolder::Identity{st.st_dev, st.st_ino}};
}

} // namespace

std::optional<CheckedFolder> check_folder_inside(std::string_view path, std::string_view root) {
    FolderState state = folder_state(path, root);
    if (!state.inside) return std::nullopt;
    return CheckedFolder{.path = std::string(path), .root = std::string(root), .identity = state.identity};
}

bool folder_unchanged(const CheckedFolder& checked) {
    const FolderState now = folder_state(checked.path, checked.root);
    if (!now.inside) return false;
    return !checked.identity || now.identity == checked.identity;
}

} // namespace vorna::platform

#include "core/scope/path_resolution.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>

#include "base/utf8.h"
#include "core/fs/c_path.h"
#include "core/scope/path_forms.h"

namespace vorna::core {

namespace {

void pop_last_component(std::string& path) {
    if (path == "/" || path.empty()) return;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        path.clear();
    } else {
        path.resize(slash == 0 ? 1 : slash);
    }
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

} // namespace

std::vector<std::string> standard_components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    if (path.starts_with('/')) {
        parts.emplace_back("/");
        start = 1;
    }
    bool first = true;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && (part != "." || (first && parts.empty()))) parts.emplace_back(part);
        if (!part.empty()) first = false;
        start = end + 1;
    }
    return parts;
}

FsResult<std::optional<std::string>> resolve_path_stepwise(std::string_view path, const AllowsFolder& allows_folder,
                                                           const StopsAt& stops_at) {
    if (path.find('\0') != std::string_view::npos) return std::unexpected(c_path(path).error());
    const std::vector<std::string> first = standard_components(path);
    std::deque<std::string> pending(first.begin(), first.end());
    std::string current;
    bool is_folder = true;
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "/") {
            current = "/";
        } else if (part == ".." || part == ".") {
            if (!is_folder) return os_fail(ENOTDIR);
            if (part == "..") pop_last_component(current);
        } else {
            if (!allows_folder(current)) return std::optional<std::string>();
            std::string next = joined(current, part);
            if (stops_at(next)) return std::optional<std::string>();
            auto c = c_path(next);
            if (!c) return std::unexpected(c.error());
            struct stat st{};
            if (::lstat(c->c_str(), &st) != 0) return last_os_fail();
            if (S_ISLNK(st.st_mode)) {
                if (++links > max_followed_links) return text_fail(ErrorKind::FilesystemLoop, text::too_many_links);
                auto target = read_link_text(*c);
                if (!target) return std::unexpected(target.error());
                const std::vector<std::string> parts = standard_components(*target);
                pending.insert(pending.begin(), parts.begin(), parts.end());
            } else {
                current = std::move(next);
                is_folder = S_ISDIR(st.st_mode);
            }
        }
    }
    return std::optional<std::string>(std::move(current));
}

std::optional<std::string> rebase_path(std::string_view path, std::string_view from_root, std::string_view to_root) {
    from_root = without_trailing_slashes(from_root);
    if (!path.starts_with(from_root)) return std::nullopt;
    const std::string_view rest = path.substr(from_root.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return std::string(without_trailing_slashes(to_root)) + std::string(rest);
}

FsResult<std::string> read_link_text(const std::string& c_path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(c_path.c_str(), target.data(), target.size());
        if (n < 0) return last_os_fail();
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::optional<std::string> real_path_text(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string c(path);
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(c.c_str(), nullptr), &::free);
    if (!resolved) return std::nullopt;
    return base::utf8_lossy(resolved.get());
}

std::optional<std::string_view> SingleNameComponents::next() {
    if (ended_) return std::nullopt;
    if (at_ == 0 && skip_ > 0) {
        if (skip_ >= components_.size()) {
            ended_ = true;
            return std::nullopt;
        }
        at_ = skip_;
    }
    if (at_ >= components_.size()) {
        ended_ = true;
        return std::nullopt;
    }
    const std::string& part = components_[at_++];
    if (part == "/" || part == "." || part == "..") {
        ended_ = true;
        *error_ = text_error(ErrorKind::InvalidInput, text::file_not_within_folder);
        return std::nullopt;
    }
    return part;
}

} // namespace vorna::core

#include "core/path_ops/path_containment.h"

#include <vector>

#include "core/path/path.h"

namespace vorna::core {
namespace {

// How both operations read a path: a drive-letter or UNC path (C:\x, C:/x,
// \\server\share\x) is separated by "/" and "\\" alike and
// rooted at its drive or share; any other path by "/" only, absolute when it
// starts with one. The empty text stands for "/".
struct PathStyle {
    bool windows = false;
    std::string_view separators = "/";
    char separator = '/';
};

PathStyle style_of(std::string_view path) {
    if (is_windows_style_path(path)) return {.windows = true, .separators = "/\\", .separator = '\\'};
    return {};
}

struct Normalised {
    bool windows = false;
    bool absolute = false;
    std::string root; // the drive or share of a Windows-style path
    std::vector<std::string_view> parts;
};

// Calls each part of text between separators, empty ones included.
template <class Visit> void for_each_part(std::string_view text, std::string_view separators, Visit&& visit) {
    std::size_t start = 0;
    while (true) {
        const auto end = text.find_first_of(separators, start);
        visit(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

Normalised normalise(std::string_view path) {
    if (path.empty()) path = "/";
    const PathStyle style = style_of(path);
    Normalised out{.windows = style.windows};
    if (style.windows) {
        const std::size_t root = path_root_len(path).value_or(2);
        out.absolute = true;
        out.root = std::string(path.substr(0, root));
        while (!out.root.empty() && is_any_separator(out.root.back())) out.root.pop_back();
        for (char& c : out.root) c = c == '/' ? '\\' : c;
        path.remove_prefix(root);
    } else {
        out.absolute = path.starts_with('/');
    }
    for_each_part(path, style.separators, [&](std::string_view part) {
        if (part == "..") {
            if (!out.parts.empty() && out.parts.back() != "..") {
                out.parts.pop_back();
            } else if (!out.absolute) {
                out.parts.push_back(part); // climbs above a relative start: kept, so it matches nothing below
            }                              // ".." at the root stays at the root
        } else if (!part.empty() && part != ".") {
            out.parts.push_back(part);
        }
    });
    return out;
}

bool strictly_inside(const Normalised& path, const Normalised& folder) {
    if (path.windows != folder.windows || path.absolute != folder.absolute || path.root != folder.root ||
        path.parts.size() <= folder.parts.size())
        return false;
    for (std::size_t i = 0; i < folder.parts.size(); ++i)
        if (path.parts[i] != folder.parts[i]) return false;
    return true;
}

bool has_parent_part(std::string_view component, std::string_view separators) {
    bool found = false;
    for_each_part(component, separators, [&](std::string_view part) { found = found || part == ".."; });
    return found;
}

// A component that would replace the base rather than go below it.
bool is_absolute_component(std::string_view component, const PathStyle& style) {
    if (!style.windows) return component.starts_with('/');
    return (!component.empty() && is_any_separator(component.front())) || is_windows_style_path(component);
}

} // namespace

bool path_in_any_folder(std::string_view path, std::span<const std::string> folders) {
    const Normalised normalised_path = normalise(path);
    for (const std::string& folder : folders) {
        if (strictly_inside(normalised_path, normalise(folder))) return true;
    }
    return false;
}

std::string PathComponentError::message() const {
    return "올바르지 않은 경로 요소: " + component;
}

std::expected<std::string, PathComponentError> join_path_components(std::string_view base,
                                                                    std::span<const std::string> components) {
    // Joined the way path_in_any_folder reads the base, so that whatever is
    // accepted here lies inside the base there: the empty base is "/".
    const PathStyle style = style_of(base);
    std::string joined(base);
    for (const std::string& component : components) {
        if (is_absolute_component(component, style))
            return std::unexpected(PathComponentError{PathComponentError::Kind::absolute, component});
        if (has_parent_part(component, style.separators))
            return std::unexpected(PathComponentError{PathComponentError::Kind::parent, component});
        if (joined.empty() || style.separators.find(joined.back()) == std::string_view::npos) joined += style.separator;
        joined += component;
    }
    return joined;
}

} // namespace vorna::core

#include "core/path_ops/path_containment.h"

#include <vector>

namespace vorna::core {
namespace {

struct Normalised {
    bool absolute = false;
    std::vector<std::string_view> parts;
};

Normalised normalise(std::string_view path) {
    Normalised out;
    out.absolute = path.starts_with('/');
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") {
            if (!out.parts.empty() && out.parts.back() != "..") {
                out.parts.pop_back();
            } else if (!out.absolute) {
                out.parts.push_back(part); // climbs above a relative start: kept, so it matches nothing below
            }                              // ".." at the root stays at the root
        } else if (!part.empty() && part != ".") {
            out.parts.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

bool strictly_inside(const Normalised& path, const Normalised& folder) {
    if (path.absolute != folder.absolute || path.parts.size() <= folder.parts.size()) return false;
    for (std::size_t i = 0; i < folder.parts.size(); ++i)
        if (path.parts[i] != folder.parts[i]) return false;
    return true;
}

bool has_parent_part(std::string_view component) {
    std::size_t start = 0;
    while (true) {
        auto slash = component.find('/', start);
        if (component.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..")
            return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

} // namespace

bool path_in_any_folder(std::string_view path, std::span<const std::string> folders) {
    Normalised normalised_path = normalise(path);
    for (const std::string& folder : folders) {
        Normalised normalised_folder = folder.empty() ? Normalised{true, {}} : normalise(folder);
        if (strictly_inside(normalised_path, normalised_folder)) return true;
    }
    return false;
}

std::string PathComponentError::message() const {
    return "올바르지 않은 경로 요소: " + component;
}

std::expected<std::string, PathComponentError> join_path_components(std::string_view base,
                                                                    std::span<const std::string> components) {
    std::string joined(base);
    for (const std::string& component : components) {
        if (component.starts_with('/'))
            return std::unexpected(PathComponentError{PathComponentError::Kind::absolute, component});
        if (has_parent_part(component))
            return std::unexpected(PathComponentError{PathComponentError::Kind::parent, component});
        if (!joined.empty() && !joined.ends_with('/')) joined += '/';
        joined += component;
    }
    return joined;
}

} // namespace vorna::core

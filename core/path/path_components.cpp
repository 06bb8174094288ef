#include "core/path/path_components.h"

namespace vorna::core {

std::optional<std::pair<ComponentCode, std::string>> next_owned_component(std::string_view path, std::size_t& position) {
    if (position == 0 && path.starts_with('/')) {
        position = 1;
        return std::pair{ComponentCode::root, std::string("/")};
    }
    while (position < path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(position, end - position);
        position = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::pair{ComponentCode::parent, std::string(part)};
        return std::pair{ComponentCode::name, std::string(part)};
    }
    position = path.size() + 1;
    return std::nullopt;
}

} // namespace vorna::core

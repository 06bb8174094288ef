#include "core/fs/c_path.h"

namespace vorna::core {

FsResult<std::string> c_path(std::string_view path, TextId nul_text) {
    if (path.find('\0') != std::string_view::npos) return text_fail(ErrorKind::InvalidInput, nul_text);
    return std::string(path);
}

std::pair<std::string, std::string> split_last_component(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {"", std::string(path)};
    if (path == "/") return {"/", ""};
    return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

std::string join_child(std::string_view path, std::string_view name) {
    std::string joined(path);
    if (!joined.ends_with('/')) joined += '/';
    joined += name;
    return joined;
}

} // namespace vorna::core

#include "core/fs/absolute_path.h"

#include <unistd.h>

#include <memory>

namespace vorna::core {

std::string absolute_path_text(std::string_view path) {
    if (path.empty()) return std::string();
    std::string joined;
    if (!path.starts_with('/')) {
        std::unique_ptr<char, decltype(&::free)> current(::getcwd(nullptr, 0), &::free);
        if (!current) return std::string(path);
        joined = current.get();
        joined += '/';
    }
    joined += path;

    std::string clean;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string_view component = std::string_view(joined).substr(start, end - start);
        if (!component.empty() && component != ".") {
            clean += '/';
            clean += component;
        }
        start = end + 1;
    }
    return clean.empty() ? std::string("/") : clean;
}

} // namespace vorna::core

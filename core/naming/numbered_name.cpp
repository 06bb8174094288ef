#include "core/naming/numbered_name.h"

namespace vorna::core {

std::string numbered_name(std::string_view name, std::uint64_t n) {
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && dot != 0 && dot + 1 != name.size();
    const std::string_view stem = has_extension ? name.substr(0, dot) : name;
    const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
    std::string out(stem);
    out += " (" + std::to_string(n) + ")";
    out += extension;
    return out;
}

} // namespace vorna::core

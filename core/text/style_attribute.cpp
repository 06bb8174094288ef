#include "core/text/style_attribute.h"

namespace vorna::core {

std::optional<std::size_t> find_style_attribute(std::string_view element) {
    const std::size_t position = element.find("style=\"");
    if (position == std::string_view::npos) {
        return std::nullopt;
    }
    return position;
}

} // namespace vorna::core

#include "core/migration/previous_install.h"

#include <array>

namespace vorna::core {
namespace {
constexpr std::array<std::string_view, 4> item_names{"quick_links", "favorites", "index", "permissions"};
}

std::string_view previous_install_item_name(PreviousInstallItem item) {
    return item_names.at(static_cast<std::size_t>(item));
}

std::optional<PreviousInstallItem> previous_install_item_from_name(std::string_view name) {
    for (std::size_t i = 0; i < item_names.size(); ++i)
        if (item_names[i] == name) return static_cast<PreviousInstallItem>(i);
    return std::nullopt;
}

} // namespace vorna::core

#include "core/settings/quick_links.h"

#include <algorithm>

#include "core/store/json_store.h"

namespace vorna::core {

std::optional<QuickLinkField> quick_link_field(std::string_view name) {
    if (name == "id") return QuickLinkField::id;
    if (name == "name") return QuickLinkField::name;
    if (name == "target") return QuickLinkField::target;
    if (name == "application_path") return QuickLinkField::application_path;
    if (name == "icon") return QuickLinkField::icon;
    return std::nullopt;
}

std::size_t dedup_quick_link_items(std::vector<QuickLink>& list, std::span<const QuickLink> incoming) {
    std::size_t appended = 0;
    for (const QuickLink& link : incoming) {
        bool known = std::any_of(list.begin(), list.end(), [&](const QuickLink& held) {
            if (!link.id.empty() && held.id == link.id) return true;
            return held.name == link.name && held.target == link.target &&
                   held.application_path == link.application_path;
        });
        if (known) continue;
        list.push_back(link);
        ++appended;
    }
    return appended;
}

std::vector<QuickLink> load_quick_links(const std::filesystem::path& path) {
    auto loaded = load_json_file<QuickLinks>(path);
    if (!loaded || !*loaded) return {};
    return std::move((*loaded)->items);
}

} // namespace vorna::core

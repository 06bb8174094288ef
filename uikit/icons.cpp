#include "uikit/icons.h"

#include "kelv/app/app.h"
#include "kelv/element/media.h"

namespace vorna::uikit {

std::string icon_path(std::string_view name) { return "vorna/icons/" + std::string(name) + ".svg"; }

IconAssets::IconAssets(kelv::AssetLoader fallback, Lister fallback_list)
    : fallback_(std::move(fallback)), fallback_list_(std::move(fallback_list)) {}

std::optional<std::string_view> IconAssets::find(std::string_view path) {
    for (const auto& e : embedded_icons())
        if (e.path == path) return e.bytes;
    for (const auto& e : embedded_icon_masks())
        if (e.path == path) return e.bytes;
    return std::nullopt;
}

std::optional<std::string> IconAssets::load(std::string_view path) const {
    if (auto bytes = find(path)) return std::string(*bytes);
    if (path.empty() || !fallback_) return std::nullopt;
    return fallback_(path);
}

std::vector<std::string> IconAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths;
    for (const auto& e : embedded_icons())
        if (e.path.starts_with(prefix)) paths.emplace_back(e.path);
    if (fallback_list_)
        for (auto& p : fallback_list_(prefix)) paths.push_back(std::move(p));
    return paths;
}

kelv::AssetLoader IconAssets::loader() const {
    return [self = *this](std::string_view path) { return self.load(path); };
}

void install_icon_assets(kelv::App& app) { app.set_asset_loader(IconAssets(app.assets()).loader()); }

kelv::AnyElement icon(std::string_view name, float size, Rgba color) {
    return kelv::svg(icon_path(name)).size(size).text_color(hsla(color));
}

}  // namespace vorna::uikit

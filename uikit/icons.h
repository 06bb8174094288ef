#pragma once
// The program's own line icons: SVG documents embedded at build time (uikit/icons), served
// to the framework as its asset source, and the `icon` element that shows one tinted.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/element/element.h"
#include "kelv/paint/paint_context.h"
#include "uikit/palette.h"

namespace vorna::uikit {

struct IconEntry {
    std::string_view path;   // "vorna/icons/" + name + ".svg"
    std::string_view bytes;  // the whole SVG document
};

// The embedded set in its fixed order (generated from uikit/icons/icons.txt).
std::span<const IconEntry> embedded_icons();

// Alpha masks of icons of the set drawn at build time (uikit/icons/start-masks.txt: those a
// window shows as it starts and at its first selection), each under kelv::svg_mask_path of
// its document and size, so a start draws them without parsing SVG.
std::span<const IconEntry> embedded_icon_masks();

// The asset path of an icon name.
std::string icon_path(std::string_view name);

// Serves the embedded set and hands every other path to the framework's own asset source.
class IconAssets {
public:
    using Lister = std::function<std::vector<std::string>(std::string_view prefix)>;
    // `fallback` and `fallback_list` are the framework's own assets; either may be empty.
    explicit IconAssets(kelv::AssetLoader fallback = {}, Lister fallback_list = {});

    // The bytes of a path of the set or of one of its masks (exact, case-sensitive match), a
    // view of the program image; none otherwise.
    static std::optional<std::string_view> find(std::string_view path);
    // The set's bytes; none for an empty path (the fallback is not asked); otherwise the
    // fallback's answer. The framework's asset interface takes owned bytes, so this copies.
    std::optional<std::string> load(std::string_view path) const;
    // The set's paths that begin with `prefix`, in table order, then the fallback's.
    std::vector<std::string> list(std::string_view prefix) const;
    // This source as the framework's asset loader (App::set_asset_loader).
    kelv::AssetLoader loader() const;

private:
    kelv::AssetLoader fallback_;
    Lister fallback_list_;
};

// Makes IconAssets the app's asset source, falling through to the loader it had.
void install_icon_assets(kelv::App& app);

// An icon of the set at `size` × `size` px in `color`. A name outside the set draws nothing.
kelv::AnyElement icon(std::string_view name, float size, Rgba color);

}  // namespace vorna::uikit

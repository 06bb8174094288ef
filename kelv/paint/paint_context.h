#pragma once
// What painting needs: the Cairo context of the frame, the text system and decoded assets.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/geometry/geometry.h"
#include "kelv/paint/color.h"
#include "kelv/text/text_system.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kelv {

// Loads asset bytes (SVG icons and the like) by path; none when missing.
using AssetLoader = std::function<std::optional<std::string>(std::string_view path)>;

// Parsed SVG documents, kept across frames.
class SvgCache {
public:
    SvgCache() = default;
    ~SvgCache();
    SvgCache(const SvgCache&) = delete;
    SvgCache& operator=(const SvgCache&) = delete;
    // The parsed document of `path` (a RsvgHandle*), or null when it cannot be loaded.
    void* handle(std::string_view path, const AssetLoader& loader);
    // Renders `path` into `bounds` as a mask tinted with `color`.
    bool paint(cairo_t* cr, std::string_view path, Bounds bounds, Rgba color, const AssetLoader& loader);

private:
    std::map<std::string, void*, std::less<>> handles_;
    std::map<std::string, cairo_surface_t*> rendered_;  // path@size -> alpha mask
};

// Blurred shadow masks, kept while frames keep using them (a shadow is blurred once, not on
// every frame).
class ShadowCache {
public:
    ShadowCache() = default;
    ~ShadowCache();
    ShadowCache(const ShadowCache&) = delete;
    ShadowCache& operator=(const ShadowCache&) = delete;
    // The mask stored under `key`, or the one `make` returns (then stored).
    cairo_surface_t* get(const std::string& key, const std::function<cairo_surface_t*()>& make);
    // Drops masks that were not used since the previous call.
    void end_frame();
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        cairo_surface_t* surface;
        bool used;
    };
    std::map<std::string, Entry> entries_;
};

class PaintContext {
public:
    PaintContext(cairo_t* cr, TextSystem& text, SvgCache& svgs, AssetLoader loader, ShadowCache* shadows = nullptr)
        : cr_(cr), text_(text), svgs_(svgs), loader_(std::move(loader)), shadows_(shadows) {}
    cairo_t* cairo() { return cr_; }
    TextSystem& text() { return text_; }
    SvgCache& svgs() { return svgs_; }
    ShadowCache* shadows() { return shadows_; }
    const AssetLoader& assets() const { return loader_; }

private:
    cairo_t* cr_;
    TextSystem& text_;
    SvgCache& svgs_;
    AssetLoader loader_;
    ShadowCache* shadows_;
};

}  // namespace kelv

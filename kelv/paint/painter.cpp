#include "kelv/paint/painter.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "kelv/paint/svg_drawing.h"
#include "kelv/paint/svg_library.h"
#include "kelv/paint/svg_mask.h"

namespace kelv {

namespace {

void set_color(cairo_t* cr, Hsla c) {
    auto r = c.to_rgba();
    cairo_set_source_rgba(cr, r.r, r.g, r.b, r.a);
}

Corners<float> fit_radii(Corners<float> r, Size s) {
    float m = std::min(s.width, s.height) / 2;
    return {std::min(r.top_left, m), std::min(r.top_right, m), std::min(r.bottom_right, m), std::min(r.bottom_left, m)};
}

bool has_radius(const Corners<float>& r) { return r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0; }

// One pass of a box blur of radius `r` over `n` samples `step` bytes apart; outside is 0.
void box_blur_line(uint8_t* p, int n, size_t step, int r, std::vector<uint8_t>& line) {
    line.resize(size_t(n));
    for (int i = 0; i < n; ++i) line[size_t(i)] = p[size_t(i) * step];
    int window = 2 * r + 1, sum = 0;
    for (int i = 0; i < std::min(r, n); ++i) sum += line[size_t(i)];
    for (int i = 0; i < n; ++i) {
        if (i + r < n) sum += line[size_t(i + r)];
        if (i - r - 1 >= 0) sum -= line[size_t(i - r - 1)];
        p[size_t(i) * step] = uint8_t((sum + window / 2) / window);
    }
}

// Three box passes each way come close to a Gaussian blur.
void blur_alpha(cairo_surface_t* mask, int r) {
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    size_t stride = size_t(cairo_image_surface_get_stride(mask));
    std::vector<uint8_t> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) box_blur_line(data + size_t(y) * stride, w, 1, r, line);
        for (int x = 0; x < w; ++x) box_blur_line(data + x, h, stride, r, line);
    }
    cairo_surface_mark_dirty(mask);
}

Corners<float> grown_radii(Corners<float> r, float by) {
    auto grow = [by](float v) { return v > 0 ? std::max(0.f, v + by) : 0.f; };
    return {grow(r.top_left), grow(r.top_right), grow(r.bottom_right), grow(r.bottom_left)};
}

void paint_shadow(cairo_t* cr, const Element& e, const BoxShadow& sh, ShadowCache* cache) {
    Bounds shape{e.bounds.origin + sh.offset - Point{sh.spread_radius, sh.spread_radius},
                 {e.bounds.size.width + 2 * sh.spread_radius, e.bounds.size.height + 2 * sh.spread_radius}};
    if (shape.size.width <= 0 || shape.size.height <= 0 || sh.color.is_transparent()) return;
    auto radii = fit_radii(grown_radii(e.style.corner_radii, sh.spread_radius), shape.size);

    // An outer shadow shows only outside the box.
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, -1e6, -1e6, 2e6, 2e6);
    rounded_rect_path(cr, e.bounds, fit_radii(e.style.corner_radii, e.bounds.size));
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    set_color(cr, sh.color);

    double scale = 1, unused = 0;
    cairo_user_to_device_distance(cr, &scale, &unused);
    // The blur radius is twice the deviation; three box passes of radius r give r(r+1).
    double sigma = sh.blur_radius / 2 * scale;
    int r = int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));
    if (r < 1) {
        rounded_rect_path(cr, shape, radii);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    int pad = 3 * r + 1;
    int w = int(std::ceil(shape.size.width * scale)) + 2 * pad, h = int(std::ceil(shape.size.height * scale)) + 2 * pad;
    auto make = [&]() {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_surface_set_device_scale(mask, scale, scale);
        cairo_t* mcr = cairo_create(mask);
        rounded_rect_path(mcr, {{float(pad / scale), float(pad / scale)}, shape.size}, radii);
        cairo_fill(mcr);
        cairo_destroy(mcr);
        blur_alpha(mask, r);
        return mask;
    };
    cairo_surface_t* mask = nullptr;
    if (cache) {
        char key[160];
        std::snprintf(key, sizeof key, "%d %d %d %.2f %.2f %.2f %.2f %.2f %.3f", w, h, r, double(shape.size.width),
                      double(radii.top_left), double(radii.top_right), double(radii.bottom_right),
                      double(radii.bottom_left), scale);
        mask = cache->get(key, make);
    } else {
        mask = make();
    }
    cairo_mask_surface(cr, mask, shape.origin.x - pad / scale, shape.origin.y - pad / scale);
    if (!cache) cairo_surface_destroy(mask);
    cairo_restore(cr);
}

void paint_borders(cairo_t* cr, const Element& e) {
    const auto& w = e.style.border_widths;
    if (w.top <= 0 && w.right <= 0 && w.bottom <= 0 && w.left <= 0) return;
    if (e.style.border_color.is_transparent()) return;
    const Bounds& b = e.bounds;
    set_color(cr, e.style.border_color);
    const bool uniform = w.top == w.right && w.top == w.bottom && w.top == w.left;
    if (uniform && e.style.border_style == BorderStyle::dashed) {
        // Stroked along the middle of the border, so the dashes follow round corners.
        const float half = w.top / 2;
        Bounds middle{b.origin + Point{half, half}, {b.size.width - w.top, b.size.height - w.top}};
        if (middle.is_empty()) return;
        auto r = e.style.corner_radii;
        Corners<float> mr{std::max(0.f, r.top_left - half), std::max(0.f, r.top_right - half),
                          std::max(0.f, r.bottom_right - half), std::max(0.f, r.bottom_left - half)};
        const double dash = 3.0 * w.top;
        cairo_save(cr);
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, w.top);
        rounded_rect_path(cr, middle, fit_radii(mr, middle.size));
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    if (uniform) {
        // Uniform: outer path minus inner path, so rounded corners stay round.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        rounded_rect_path(cr, b, fit_radii(e.style.corner_radii, b.size));
        Bounds inner{b.origin + Point{w.left, w.top}, {b.size.width - 2 * w.left, b.size.height - 2 * w.top}};
        if (!inner.is_empty()) {
            auto r = e.style.corner_radii;
            Corners<float> ir{std::max(0.f, r.top_left - w.left), std::max(0.f, r.top_right - w.left),
                              std::max(0.f, r.bottom_right - w.left), std::max(0.f, r.bottom_left - w.left)};
            rounded_rect_path(cr, inner, fit_radii(ir, inner.size));
        }
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return;
    }
    if (w.top > 0) cairo_rectangle(cr, b.left(), b.top(), b.size.width, w.top);
    if (w.bottom > 0) cairo_rectangle(cr, b.left(), b.bottom() - w.bottom, b.size.width, w.bottom);
    if (w.left > 0) cairo_rectangle(cr, b.left(), b.top(), w.left, b.size.height);
    if (w.right > 0) cairo_rectangle(cr, b.right() - w.right, b.top(), w.right, b.size.height);
    cairo_fill(cr);
}

struct Deferred {
    Element* e;
    int priority;
    size_t order;
};

void paint_element(Element& e, PaintContext& cx, Bounds clip, std::vector<Deferred>* deferred, bool top);

// Everything an element and its descendants may paint inside `clip`; deferred
// children paint later, outside this element's painting.
Bounds subtree_reach(const Element& e, Bounds clip) {
    Bounds reach = paint_reach(e, clip);
    for (const auto& c : e.children) {
        if (!c || c->is_deferred() || c->style.display == Display::none) continue;
        const Bounds child = subtree_reach(*c, clip);
        if (child.is_empty()) continue;
        if (reach.is_empty()) {
            reach = child;
            continue;
        }
        const float l = std::min(reach.left(), child.left()), t = std::min(reach.top(), child.top());
        const float r = std::max(reach.right(), child.right()), b = std::max(reach.bottom(), child.bottom());
        reach = Bounds{{l, t}, {r - l, b - t}};
    }
    return reach;
}

void paint_children(Element& e, PaintContext& cx, Bounds clip, std::vector<Deferred>* deferred) {
    for (auto& c : e.children) {
        if (!c) continue;
        if (c->is_deferred() && deferred) {
            deferred->push_back({c.get(), c->deferred_priority(), deferred->size()});
            continue;
        }
        paint_element(*c, cx, clip, deferred, false);
    }
}

void paint_element(Element& e, PaintContext& cx, Bounds clip, std::vector<Deferred>* deferred, bool top) {
    const Style& s = e.style;
    if (s.display == Display::none || s.opacity <= 0) return;
    cairo_t* cr = cx.cairo();
    // Skip what lies entirely outside the clip (rows scrolled away, parts not repainted).
    bool visible = !paint_reach(e, clip).is_empty() || e.bounds.is_empty();
    if (!visible && !top) {
        // Children of a zero-size or off-clip box can still show (absolute children).
        if (!e.bounds.is_empty()) {
            bool any_absolute = false;
            for (auto& c : e.children)
                if (c && (c->style.position == Position::absolute || c->is_deferred())) any_absolute = true;
            if (!any_absolute) return;
        }
    }
    bool group = s.opacity < 1;
    if (group) {
        // A group's surface takes the size of the current clip, which is the
        // whole window unless narrowed: clip to what this subtree can paint
        // so a dimmed button does not allocate and clear a window-sized
        // buffer on every frame.
        const Bounds reach = subtree_reach(e, clip);
        cairo_save(cr);
        cairo_rectangle(cr, reach.origin.x, reach.origin.y, reach.size.width, reach.size.height);
        cairo_clip(cr);
        cairo_push_group(cr);
    }
    for (const auto& sh : s.box_shadows) paint_shadow(cr, e, sh, cx.shadows());
    if (s.background && !s.background->is_transparent()) {
        if (has_radius(s.corner_radii)) rounded_rect_path(cr, e.bounds, fit_radii(s.corner_radii, e.bounds.size));
        else cairo_rectangle(cr, e.bounds.origin.x, e.bounds.origin.y, e.bounds.size.width, e.bounds.size.height);
        set_color(cr, *s.background);
        cairo_fill(cr);
    }
    e.paint_content(cx);
    bool clips = s.overflow_x != Overflow::visible || s.overflow_y != Overflow::visible;
    Bounds child_clip = clip;
    if (clips) {
        cairo_save(cr);
        Bounds inner{e.bounds.origin + Point{s.border_widths.left, s.border_widths.top},
                     {e.bounds.size.width - s.border_widths.left - s.border_widths.right,
                      e.bounds.size.height - s.border_widths.top - s.border_widths.bottom}};
        if (has_radius(s.corner_radii)) rounded_rect_path(cr, inner, fit_radii(s.corner_radii, inner.size));
        else cairo_rectangle(cr, inner.origin.x, inner.origin.y, inner.size.width, inner.size.height);
        cairo_clip(cr);
        child_clip = clip.intersect(inner);
    }
    paint_children(e, cx, child_clip, deferred);
    if (clips) cairo_restore(cr);
    paint_borders(cr, e);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, s.opacity);
        cairo_restore(cr);
    }
}

}  // namespace

void rounded_rect_path(cairo_t* cr, Bounds b, Corners<float> r) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r.top_right, y + r.top_right, r.top_right, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r.bottom_right, y + h - r.bottom_right, r.bottom_right, 0, M_PI / 2);
    cairo_arc(cr, x + r.bottom_left, y + h - r.bottom_left, r.bottom_left, M_PI / 2, M_PI);
    cairo_arc(cr, x + r.top_left, y + r.top_left, r.top_left, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Bounds paint_reach(const Element& e, Bounds clip) {
    auto unite = [](Bounds a, Bounds b) {
        float l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
        float r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
        return Bounds{{l, t}, {r - l, btm - t}};
    };
    Bounds reach = e.bounds;
    for (const auto& sh : e.style.box_shadows) {
        float grow = sh.spread_radius + sh.blur_radius * 1.5f + 1;
        reach = unite(reach, Bounds{e.bounds.origin + sh.offset - Point{grow, grow},
                                    {e.bounds.size.width + 2 * grow, e.bounds.size.height + 2 * grow}});
    }
    if (e.paints_past_bounds()) {
        // Glyphs overhang their line a little, and unwrapped text runs on to the right.
        constexpr float overhang = 4;
        reach = unite(reach, Bounds{e.bounds.origin - Point{overhang, overhang},
                                    {std::max(e.bounds.size.width, clip.right() - e.bounds.left()) + 2 * overhang,
                                     e.bounds.size.height + 2 * overhang}});
    }
    return reach.intersect(clip);
}

void paint_tree(Element& root, PaintContext& cx, std::optional<Bounds> limit) {
    std::vector<Deferred> deferred;
    Bounds everything = limit.value_or(Bounds{{-1e6f, -1e6f}, {2e6f, 2e6f}});
    paint_element(root, cx, everything, &deferred, true);
    // Overlays may defer further overlays; paint in priority order, earliest first on ties.
    for (size_t done = 0; done < deferred.size();) {
        std::stable_sort(deferred.begin() + long(done), deferred.end(),
                         [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
        Element* e = deferred[done++].e;
        for (auto& c : e->children)
            if (c) paint_element(*c, cx, everything, &deferred, true);
    }
}

ShadowCache::~ShadowCache() {
    for (auto& [key, entry] : entries_) cairo_surface_destroy(entry.surface);
}

cairo_surface_t* ShadowCache::get(const std::string& key, const std::function<cairo_surface_t*()>& make) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Entry{make(), true}).first;
    it->second.used = true;
    return it->second.surface;
}

void ShadowCache::end_frame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            cairo_surface_destroy(it->second.surface);
            it = entries_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

SvgCache::~SvgCache() {
    for (auto& [k, h] : handles_)
        if (h) g_object_unref(static_cast<RsvgHandle*>(h));
    for (auto& [k, s] : rendered_)
        if (s) cairo_surface_destroy(s);
}

void* SvgCache::handle(std::string_view path, const AssetLoader& loader) {
    auto it = handles_.find(path);
    if (it != handles_.end()) return it->second;
    RsvgHandle* h = nullptr;
    const auto& svg = svg_library();
    if (loader && svg) {
        if (auto bytes = loader(path)) h = parse_svg(*bytes, svg->rsvg_handle_new_from_data);
    }
    handles_.emplace(std::string(path), h);
    return h;
}

bool SvgCache::paint(cairo_t* cr, std::string_view path, Bounds bounds, Rgba color, const AssetLoader& loader) {
    if (bounds.is_empty()) return false;
    int w = int(std::ceil(bounds.size.width)), ht = int(std::ceil(bounds.size.height));
    std::string key = svg_mask_path(path, w, ht);
    auto it = rendered_.find(key);
    if (it == rendered_.end()) {
        // Rendered once per size into an alpha mask; tinting is then a plain mask fill. A mask
        // drawn beforehand is taken as it is, and the document is then never parsed.
        cairo_surface_t* mask = nullptr;
        if (std::optional<std::string> rows = loader ? loader(key) : std::nullopt;
            rows && rows->size() == size_t(w) * size_t(ht)) {
            mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, ht);
            cairo_surface_flush(mask);
            unsigned char* data = cairo_image_surface_get_data(mask);
            const int stride = cairo_image_surface_get_stride(mask);
            for (int y = 0; y < ht; ++y) std::memcpy(data + size_t(y) * size_t(stride), rows->data() + size_t(y) * size_t(w), size_t(w));
            cairo_surface_mark_dirty(mask);
        } else {
            auto* h = static_cast<RsvgHandle*>(handle(path, loader));
            // Kept as no mask, so a document that cannot be drawn is not looked for again.
            if (!h) {
                rendered_.emplace(std::move(key), nullptr);
                return false;
            }
            // What the library drew of a document it gave up on part way is kept as it is.
            mask = draw_svg(h, w, ht, CAIRO_FORMAT_A8, svg_library()->rsvg_handle_render_document).surface;
        }
        it = rendered_.emplace(std::move(key), mask).first;
    }
    if (!it->second) return false;
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_mask_surface(cr, it->second, bounds.origin.x, bounds.origin.y);
    return true;
}

std::expected<void, Error> write_png(const std::filesystem::path& path, const uint8_t* bgra, int width, int height,
                                     int stride) {
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) return std::unexpected(Error{"cannot create " + path.string()});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return std::unexpected(Error{"cannot write PNG " + path.string()});
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgra + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t b = src[x * 4], g = src[x * 4 + 1], r = src[x * 4 + 2], a = src[x * 4 + 3];
            // Un-premultiply.
            auto un = [a](uint8_t c) { return a ? uint8_t(std::min(255, c * 255 / a)) : uint8_t(0); };
            row[x * 4] = un(r);
            row[x * 4 + 1] = un(g);
            row[x * 4 + 2] = un(b);
            row[x * 4 + 3] = a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) return std::unexpected(Error{"cannot write PNG " + path.string()});
    return {};
}

}  // namespace kelv

#include "uikit/file_icon.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "core/naming/unicode.h"
#include "kelv/element/media.h"
#include "kelv/paint/painter.h"

namespace vorna::uikit {

namespace {

struct KindLook {
    uint32_t light, dark;
    GlyphMark mark;
};

// Indexed by FileKind. Folders and bundles have no page colour of their own.
constexpr KindLook looks[] = {
    {0x4C8EEA, 0x5B9BF0, {}},
    {0x4C8EEA, 0x5B9BF0, {}},
    {0x2F6FE4, 0x4A86F0, {GlyphMarkKind::Lines}},
    {0x1E9A5A, 0x2DB06C, {GlyphMarkKind::Grid}},
    {0xE3702B, 0xF0823C, {GlyphMarkKind::Bars}},
    {0xE0453A, 0xEE5A4E, {GlyphMarkKind::Label, "PDF"}},
    {0xD6457E, 0xE65C92, {GlyphMarkKind::Picture}},
    {0x7E57E0, 0x9470F0, {GlyphMarkKind::Play}},
    {0xC2459B, 0xD65CB0, {GlyphMarkKind::Wave}},
    {0xC9962A, 0xD9A63A, {GlyphMarkKind::Zipper}},
    {0x4D5BD6, 0x6672E8, {GlyphMarkKind::Brackets}},
    {0x6E7887, 0x8590A0, {GlyphMarkKind::Lines}},
    {0x4F6378, 0x6F8398, {GlyphMarkKind::Lines}},
    {0x5A6B85, 0x7486A0, {GlyphMarkKind::Disc}},
    {0x9A55C9, 0xAE6CDB, {GlyphMarkKind::Label, "Aa"}},
    {0xA9773A, 0xBE8C4E, {GlyphMarkKind::Box}},
    {0x6E7887, 0x8590A0, {GlyphMarkKind::Lines}},
};
static_assert(std::size(looks) == size_t(FileKind::Other) + 1);

// --- painting -------------------------------------------------------------------------

void set_rgba(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void rounded(cairo_t* cr, kelv::Point at, MarkRect r, float radius) {
    kelv::rounded_rect_path(cr, {{at.x + r.x, at.y + r.y}, {r.w, r.h}}, kelv::Corners<float>::all(radius));
}

// A vertical gradient from `top` to `bottom` across [y, y + h].
void fill_vertical_gradient(cairo_t* cr, float y, float h, Rgba top, Rgba bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A border of `width` inside the rectangle, with rounded outer corners.
void fill_border(cairo_t* cr, kelv::Point at, MarkRect r, float width, float radius) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rounded(cr, at, r, std::min(radius, std::min(r.w, r.h) / 2));
    MarkRect inner{r.x + width, r.y + width, r.w - 2 * width, r.h - 2 * width};
    if (inner.w > 0 && inner.h > 0) rounded(cr, at, inner, std::clamp(radius - width, 0.f, std::min(inner.w, inner.h) / 2));
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void trace_points(cairo_t* cr, kelv::Point at, const std::vector<kelv::Point>& points) {
    cairo_new_path(cr);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) cairo_move_to(cr, at.x + points[i].x, at.y + points[i].y);
        else cairo_line_to(cr, at.x + points[i].x, at.y + points[i].y);
    }
}

void paint_shape(cairo_t* cr, kelv::Point at, const MarkShape& shape) {
    set_rgba(cr, {1, 1, 1, 1});
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, mark::FilledRect>) {
                cairo_new_path(cr);
                rounded(cr, at, s.rect, std::min(s.radius, std::min(s.rect.w, s.rect.h) / 2));
                cairo_fill(cr);
            } else if constexpr (std::is_same_v<T, mark::OutlinedRect>) {
                cairo_new_path(cr);
                fill_border(cr, at, s.rect, s.line_width, 1.5f * s.line_width);
            } else if constexpr (std::is_same_v<T, mark::Circle>) {
                cairo_new_path(cr);
                rounded(cr, at, {s.x, s.y, s.diameter, s.diameter}, s.diameter / 2);
                cairo_fill(cr);
            } else if constexpr (std::is_same_v<T, mark::Ring>) {
                cairo_new_path(cr);
                fill_border(cr, at, {s.x, s.y, s.diameter, s.diameter}, s.line_width, s.diameter / 2);
            } else if constexpr (std::is_same_v<T, mark::Polygon>) {
                trace_points(cr, at, s.points);
                cairo_close_path(cr);
                cairo_fill(cr);
            } else if constexpr (std::is_same_v<T, mark::Polyline>) {
                trace_points(cr, at, s.points);
                cairo_set_line_width(cr, s.line_width);
                cairo_stroke(cr);
            }
            // Text labels are child elements of the glyph, not painted here.
        },
        shape);
}

// Painted glyphs by everything that decides their pixels (kind colours, size, device
// scale): a listing shows the same few glyphs many times, and copying a small picture costs
// far less than filling its paths again. Main thread only, like all painting.
class GlyphCache {
public:
    ~GlyphCache() { clear(); }
    cairo_surface_t* get(const std::string& key, int width, int height, double scale,
                         const std::function<void(cairo_t*)>& paint) {
        if (auto it = surfaces_.find(key); it != surfaces_.end()) return it->second;
        if (surfaces_.size() >= max_entries) clear();  // glyph sizes changed; start over
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(s, scale, scale);
        cairo_t* cr = cairo_create(s);
        paint(cr);
        cairo_destroy(cr);
        surfaces_.emplace(key, s);
        return s;
    }

private:
    static constexpr size_t max_entries = 256;
    void clear() {
        for (auto& [k, s] : surfaces_) cairo_surface_destroy(s);
        surfaces_.clear();
    }
    std::unordered_map<std::string, cairo_surface_t*> surfaces_;
};

GlyphCache& glyph_cache() {
    static GlyphCache cache;
    return cache;
}

// A size × size box whose canvas paints the glyph; `key` names what decides its pixels.
kelv::Div glyph_box(float size, std::string key, std::function<void(kelv::Bounds, cairo_t*)> paint) {
    // The key also tells the canvas when it must repaint: a glyph whose key is unchanged keeps its pixels.
    std::string signature = key;
    return kelv::div().size(size).flex_none().child(
        kelv::canvas([size, key = std::move(key), paint = std::move(paint)](kelv::Bounds b, kelv::CanvasPainter& p) {
            cairo_t* cr = p.context().cairo();
            double scale = 1, unused = 0;
            cairo_user_to_device_distance(cr, &scale, &unused);
            int px = int(std::ceil(double(size) * scale));
            if (px <= 0) return;
            cairo_surface_t* s = glyph_cache().get(fmt::format("{} {} {}", key, size, scale), px, px, scale, [&](cairo_t* g) {
                cairo_new_path(g);
                paint(kelv::Bounds{{0, 0}, {size, size}}, g);
            });
            // Placed on whole device pixels, so the copy stays sharp.
            double x = std::round(b.origin.x * scale) / scale, y = std::round(b.origin.y * scale) / scale;
            cairo_save(cr);
            cairo_set_source_surface(cr, s, x, y);
            cairo_paint(cr);
            cairo_restore(cr);
        }).depends_on(std::string_view(signature)).size_full());
}

std::string color_key(Rgba c) { return fmt::format("{:.4f},{:.4f},{:.4f},{:.4f}", c.r, c.g, c.b, c.a); }

}  // namespace

FileKind file_kind_of(std::string_view name, bool is_directory) {
    auto dot = name.rfind('.');
    std::string_view raw = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    const std::string ext = core::is_ascii(raw) ? core::ascii_lower(raw) : core::lower_case(raw);
    const core::ExtensionKinds* row = core::extension_kinds(ext);
    if (row != nullptr && row->glyph == FileKind::AppBundle) return FileKind::AppBundle;
    if (is_directory) return FileKind::Folder;
    return row != nullptr ? row->glyph : FileKind::Other;
}

Rgba kind_glyph_color(FileKind kind, bool dark) {
    const auto& look = looks[size_t(kind)];
    return rgb_hex(dark ? look.dark : look.light);
}

GlyphMark kind_mark(FileKind kind) { return looks[size_t(kind)].mark; }

float glyph_label_size(std::string_view label, float size) {
    float k = label == "PDF" ? (size >= 30 ? 0.2f : 0.24f) : 0.26f;
    return std::max(size * k, 6.f);
}

FolderGlyphGeometry folder_glyph_geometry(float s) {
    const float w = std::round(0.94f * s), h = std::round(0.76f * s);
    const float top = std::round((s - h) * 0.5f);
    const float oy = s - (top + h) + 0.02f * s;
    const float x0 = (s - w) * 0.5f;
    const float tab = std::max(std::round(0.14f * h), 2.f);
    const float fh = 0.84f * (h - tab);
    FolderGlyphGeometry g;
    g.radius = std::max(0.1f * s, 1.5f);
    g.back = {x0, oy + tab, w, h - tab};
    g.tab = {x0, oy, std::round(0.42f * w), 2 * tab};
    g.front = {x0, oy + h - fh, w, fh};
    if (s >= 20) g.highlight = MarkRect{x0 + g.radius, oy + h - fh, w - 2 * g.radius, 1};
    return g;
}

FileGlyphGeometry file_glyph_geometry(float s) {
    FileGlyphGeometry g;
    g.w = std::round(0.78f * s);
    g.h = std::round(0.96f * s);
    g.x0 = (s - g.w) / 2;
    g.y0 = (s - g.h) / 2;
    g.radius = std::max(0.11f * s, 1.5f);
    g.fold = std::round(0.27f * s);
    g.fold_radius = 0.6f * g.radius;
    g.line = std::max(std::round(0.065f * s), 1.f);
    if (s >= 13) g.mark = MarkRect{g.x0 + 0.2f * g.w, g.y0 + 0.34f * g.h, 0.6f * g.w, 0.5f * g.h};
    return g;
}

std::vector<MarkShape> build_kind_mark(GlyphMark m, MarkRect r, float size) {
    const float t = std::max(std::round(0.065f * size), 1.f);
    const float x = r.x, y = r.y, w = r.w, h = r.h;
    std::vector<MarkShape> out;
    auto bar = [&](float bx, float by, float bw, float bh, float radius) {
        out.push_back(mark::FilledRect{{bx, by, bw, bh}, radius});
    };
    switch (m.kind) {
        case GlyphMarkKind::None: break;
        case GlyphMarkKind::Label: out.push_back(mark::TextLabel{m.label, m.label == "PDF" ? (size >= 30 ? 0.2f : 0.24f) : 0.26f}); break;
        case GlyphMarkKind::Lines: {
            const float b = std::max(t, 0.105f * h);
            const float widths[] = {w, 0.82f * w, w, 0.6f * w};
            for (int k = 0; k < 4; ++k) {
                float centre = y + (0.25f * float(k) + 0.125f) * h;
                bar(x, centre - b / 2, widths[k], b, std::min(widths[k], b) / 2);
            }
            break;
        }
        case GlyphMarkKind::Grid:
            out.push_back(mark::OutlinedRect{{x, y, w, h}, t});
            bar(x + 0.38f * w - t / 2, y, t, h, 0);
            bar(x, y + 2 * h / 3 - t / 2, w, t, 0);
            bar(x, y + h / 3 - t / 2, w, t, 0);
            break;
        case GlyphMarkKind::Bars: {
            const float lefts[] = {0.06f, 0.39f, 0.72f}, heights[] = {0.42f, 0.66f, 0.90f};
            for (int k = 0; k < 3; ++k) bar(x + lefts[k] * w, y + 0.92f * h - heights[k] * h, 0.22f * w, heights[k] * h, t / 2);
            break;
        }
        case GlyphMarkKind::Picture: {
            const float d = 0.26f * w;
            out.push_back(mark::Circle{x + 0.62f * w, y + 0.38f * h - d, d});
            out.push_back(mark::Polygon{{{x, y + h},
                                         {x + 0.34f * w, y + 0.38f * h},
                                         {x + 0.58f * w, y + 0.70f * h},
                                         {x + 0.74f * w, y + 0.54f * h},
                                         {x + w, y + h}}});
            break;
        }
        case GlyphMarkKind::Play:
            out.push_back(mark::Polygon{{{x + 0.228f * w, y + 0.92f * h}, {x + 0.84f * w, y + 0.5f * h}, {x + 0.228f * w, y + 0.08f * h}}});
            break;
        case GlyphMarkKind::Wave: {
            const float heights[] = {0.35f, 0.75f, 1.0f, 0.60f, 0.40f};
            for (int k = 0; k < 5; ++k)
                bar(x + float(2 * k) * w / 9, y + (h - heights[k] * h) / 2, w / 9, heights[k] * h, w / 18);
            break;
        }
        case GlyphMarkKind::Zipper: {
            const float teeth[][2] = {{0.32f, 0.04f}, {0.50f, 0.20f}, {0.32f, 0.36f}, {0.50f, 0.52f}};
            for (auto& p : teeth) bar(x + p[0] * w, y + p[1] * h, 0.18f * w, 0.12f * h, t / 3);
            bar(x + 0.30f * w, y + 0.68f * h, 0.40f * w, 0.30f * h, t);
            break;
        }
        case GlyphMarkKind::Brackets:
            out.push_back(mark::Polyline{{{x + 0.30f * w, y + 0.10f * h}, {x, y + 0.5f * h}, {x + 0.30f * w, y + 0.90f * h}}, 1.2f * t});
            out.push_back(mark::Polyline{{{x + 0.70f * w, y + 0.10f * h}, {x + w, y + 0.5f * h}, {x + 0.70f * w, y + 0.90f * h}}, 1.2f * t});
            break;
        case GlyphMarkKind::Disc: {
            out.push_back(mark::Ring{x + (w - h) / 2, y, h, 1.4f * t});
            const float d = 0.24f * h;
            out.push_back(mark::Circle{x + w / 2 - d / 2, y + h / 2 - d / 2, d});
            break;
        }
        case GlyphMarkKind::Box:
            out.push_back(mark::OutlinedRect{{x + 0.08f * w, y + t / 2, 0.84f * w, h - t}, t});
            bar(x + 0.08f * w, y + 0.30f * h, 0.84f * w, 0.08f * h, 0);
            break;
    }
    return out;
}

kelv::AnyElement folder_glyph(const Palette& palette, std::optional<Rgba> folder_color, float size) {
    const Rgba front = folder_color.value_or(palette.folder);
    const Rgba back = folder_color ? scale_rgb(*folder_color, 0.78f) : palette.folder_back;
    const auto g = folder_glyph_geometry(size);
    return glyph_box(size, "folder " + color_key(front) + " " + color_key(back), [front, back, g](kelv::Bounds b, cairo_t* cr) {
        const kelv::Point at = b.origin;
        set_rgba(cr, back);
        rounded(cr, at, g.back, std::min(g.radius, std::min(g.back.w, g.back.h) / 2));
        cairo_fill(cr);
        rounded(cr, at, g.tab, std::min(g.radius, std::min(g.tab.w, g.tab.h) / 2));
        cairo_fill(cr);
        rounded(cr, at, g.front, std::min(g.radius, std::min(g.front.w, g.front.h) / 2));
        Rgba top{front.r * 0.9f + 0.1f, front.g * 0.9f + 0.1f, front.b * 0.9f + 0.1f, front.a};
        fill_vertical_gradient(cr, at.y + g.front.y, g.front.h, top, front);
        if (g.highlight) {
            set_rgba(cr, {1, 1, 1, 0.28f});
            cairo_rectangle(cr, at.x + g.highlight->x, at.y + g.highlight->y, g.highlight->w, g.highlight->h);
            cairo_fill(cr);
        }
    });
}

kelv::AnyElement file_glyph(FileKind kind, const Palette& palette, float size) {
    const Rgba c = kind_glyph_color(kind, palette.dark != 0);
    const auto g = file_glyph_geometry(size);
    const GlyphMark m = kind_mark(kind);
    std::vector<MarkShape> shapes;
    if (g.mark) shapes = build_kind_mark(m, *g.mark, size);
    auto box = glyph_box(size, fmt::format("file {} {}", int(m.kind), color_key(c)), [c, g, shapes](kelv::Bounds b, cairo_t* cr) {
        const float x0 = b.origin.x + g.x0, y0 = b.origin.y + g.y0, w = g.w, h = g.h, r = g.radius, f = g.fold;
        // The page: rounded corners but the top right, which the fold cuts off.
        cairo_move_to(cr, x0, y0 + r);
        cairo_curve_to(cr, x0, y0 + r / 3, x0 + r / 3, y0, x0 + r, y0);  // quadratic (x0, y0) as a cubic
        cairo_line_to(cr, x0 + w - f, y0);
        cairo_line_to(cr, x0 + w, y0 + f);
        cairo_line_to(cr, x0 + w, y0 + h - r);
        cairo_curve_to(cr, x0 + w, y0 + h - r / 3, x0 + w - r / 3, y0 + h, x0 + w - r, y0 + h);
        cairo_line_to(cr, x0 + r, y0 + h);
        cairo_curve_to(cr, x0 + r / 3, y0 + h, x0, y0 + h - r / 3, x0, y0 + h - r);
        cairo_close_path(cr);
        Rgba top{c.r + (1 - c.r) * 0.12f, c.g + (1 - c.g) * 0.12f, c.b + (1 - c.b) * 0.12f, c.a};
        fill_vertical_gradient(cr, y0, h, top, c);
        // The fold.
        const float rf = g.fold_radius;
        cairo_move_to(cr, x0 + w - f, y0);
        cairo_line_to(cr, x0 + w - f, y0 + f - rf);
        cairo_curve_to(cr, x0 + w - f, y0 + f - rf / 3, x0 + w - f + rf / 3, y0 + f, x0 + w - f + rf, y0 + f);
        cairo_line_to(cr, x0 + w, y0 + f);
        cairo_close_path(cr);
        set_rgba(cr, {1, 1, 1, 0.42f});
        cairo_fill(cr);
        for (const auto& s : shapes) paint_shape(cr, b.origin, s);
    });
    if (g.mark && m.kind == GlyphMarkKind::Label) {
        using namespace kelv;
        box = std::move(box).child(div()
                                       .absolute()
                                       .left(g.mark->x)
                                       .top(g.mark->y)
                                       .w(g.mark->w)
                                       .h(g.mark->h)
                                       .flex()
                                       .items_center()
                                       .justify_center()
                                       .text_color(white())
                                       .font_weight(FontWeight::black)
                                       .text_size(glyph_label_size(m.label, size))
                                       .whitespace_nowrap()
                                       .child(text(std::string(m.label))));
    }
    return box;
}

kelv::AnyElement kind_glyph(FileKind kind, const Palette& palette, std::optional<Rgba> folder_color, float size) {
    if (kind == FileKind::Folder || kind == FileKind::AppBundle) return folder_glyph(palette, folder_color, size);
    return file_glyph(kind, palette, size);
}

}  // namespace vorna::uikit

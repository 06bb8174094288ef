#include "kelv/element/media.h"

#include <cairo.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#include "kelv/element/paint_signature.h"
#include "kelv/layout/layout_context.h"
#include "kelv/paint/paint_context.h"

namespace kelv {

namespace {

TextOptions text_options(const TextStyle& t, std::optional<float> width) {
    TextOptions o;
    o.wrap = t.white_space.value_or(WhiteSpace::normal) == WhiteSpace::normal;
    o.ellipsis = t.overflow.value_or(TextOverflow::clip) == TextOverflow::ellipsis;
    o.line_clamp = t.line_clamp;
    o.align = t.align.value_or(TextAlign::left);
    o.wrap_width = width;
    return o;
}

}  // namespace

Size TextElement::measure(std::optional<float> width, LayoutContext& cx) {
    auto t = resolved_text;
    // Measure unconstrained when not wrapping: the box decides the width, paint cuts.
    auto o = text_options(t, t.white_space == WhiteSpace::nowrap ? std::nullopt : width);
    auto layout = cx.text().layout(text, LayoutContext::font_for(t), o);
    Size s = layout->size();
    if (t.line_height) s.height = std::max(s.height, *t.line_height * float(layout->line_count()));
    return s;
}

std::optional<float> TextElement::baseline(LayoutContext& cx) {
    auto t = resolved_text;
    const Bounds box = text_box();
    auto o = text_options(t, box.size.width);
    if (!o.wrap && !o.ellipsis && o.align == TextAlign::left) o.wrap_width.reset();
    auto layout = cx.text().layout(text, LayoutContext::font_for(t), o);
    float y = box.origin.y - bounds.origin.y;
    if (t.line_height && layout->line_count() == 1) y += (*t.line_height - layout->size().height) / 2;
    return y + layout->baseline();
}

void TextElement::paint_content(PaintContext& cx) {
    auto t = resolved_text;
    const Bounds box = text_box();
    auto o = text_options(t, box.size.width);
    bool natural = !o.wrap && !o.ellipsis && o.align == TextAlign::left;
    if (natural) o.wrap_width.reset();
    auto layout = cx.text().layout(text, LayoutContext::font_for(t), o);
    float y = box.origin.y;
    if (t.line_height && layout->line_count() == 1) y += (*t.line_height - layout->size().height) / 2;
    layout->paint(cx.cairo(), {box.origin.x, y}, t.color.value_or(black()).to_rgba());
}

Bounds TextElement::text_box() const {
    float pad_l = style.padding.left.resolve(std::nullopt).value_or(0) + style.border_widths.left;
    float pad_t = style.padding.top.resolve(std::nullopt).value_or(0) + style.border_widths.top;
    float pad_r = style.padding.right.resolve(std::nullopt).value_or(0) + style.border_widths.right;
    float pad_b = style.padding.bottom.resolve(std::nullopt).value_or(0) + style.border_widths.bottom;
    return {{bounds.origin.x + pad_l, bounds.origin.y + pad_t},
            {std::max(0.f, bounds.size.width - pad_l - pad_r), std::max(0.f, bounds.size.height - pad_t - pad_b)}};
}

Bounds TextElement::uncut_text_bounds(TextSystem& text_system) const {
    const Bounds box = text_box();
    auto o = text_options(resolved_text, box.size.width);
    o.ellipsis = false;
    o.line_clamp.reset();
    if (!o.wrap) o.wrap_width.reset();
    auto layout = text_system.layout(text, LayoutContext::font_for(resolved_text), o);
    Size s = layout->size();
    if (resolved_text.line_height) s.height = std::max(s.height, *resolved_text.line_height * float(layout->line_count()));
    // Centred and right-aligned text sits inside its width; wider text spills out on both sides.
    float x = box.origin.x;
    if (o.wrap_width && s.width < box.size.width) {
        if (o.align == TextAlign::center) x += (box.size.width - s.width) / 2;
        if (o.align == TextAlign::right) x += box.size.width - s.width;
    } else if (!o.wrap_width && s.width > box.size.width) {
        if (o.align == TextAlign::center) x -= (s.width - box.size.width) / 2;
        if (o.align == TextAlign::right) x -= s.width - box.size.width;
    }
    return {{x, box.origin.y}, s};
}

std::optional<uint64_t> TextElement::content_signature() const {
    return PaintSignature().add(std::string_view(text)).add(resolved_text).value();
}

TextElement text(std::string t) { return TextElement(std::move(t)); }

AnyElement::AnyElement(const char* t) : AnyElement(TextElement(t)) {}
AnyElement::AnyElement(std::string t) : AnyElement(TextElement(std::move(t))) {}

std::optional<uint64_t> Svg::content_signature() const {
    return PaintSignature().add(std::string_view(source)).add(resolved_text.color).value();
}

uint64_t next_image_id() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::optional<uint64_t> Img::content_signature() const {
    return PaintSignature().add(uint64_t(reinterpret_cast<uintptr_t>(image.get()))).add(image ? image->id : 0).add(uint64_t(fit)).add(uint64_t(filter)).value();
}

void Svg::paint_content(PaintContext& cx) {
    cx.svgs().paint(cx.cairo(), source, bounds, resolved_text.color.value_or(black()).to_rgba(), cx.assets());
}

Svg svg(std::string path) {
    Svg s;
    s.source = std::move(path);
    return s;
}

struct Img::Cache {
    cairo_surface_t* surface = nullptr;
    ~Cache() {
        if (surface) cairo_surface_destroy(surface);
    }
};

Size Img::measure(std::optional<float>, LayoutContext&) {
    if (!image) return {};
    return {float(image->width), float(image->height)};
}

namespace {

bool opaque_pixels(const std::vector<uint8_t>& pixels) {
    // Two pixels a step: the alpha bytes of both are the top byte of each half.
    constexpr uint64_t alphas = 0xFF000000FF000000ull;
    size_t at = 0;
    for (; at + 8 <= pixels.size(); at += 8) {
        uint64_t two = 0;
        std::memcpy(&two, &pixels[at], 8);
        if ((two & alphas) != alphas) return false;
    }
    for (at += 3; at < pixels.size(); at += 4)
        if (pixels[at] != 255) return false;
    return true;
}

const cairo_user_data_key_t kept_image_key{};

// Opaque BGRA is already Cairo's premultiplied ARGB32 in memory on a little-endian machine, so a
// video picture is drawn from its own pixels, without a copy. The surface holds the image for as
// long as Cairo holds the surface. None when the pixels are in another form.
cairo_surface_t* surface_over_pixels(const std::shared_ptr<const ImageData>& image) {
    const int width = int(image->width), height = int(image->height);
    const size_t row_bytes = size_t(image->width) * 4;
    if (std::endian::native != std::endian::little || image->format != PixelFormat::bgra ||
        image->pixels.size() < row_bytes * image->height ||
        size_t(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) != row_bytes || !opaque_pixels(image->pixels))
        return nullptr;
    // Cairo only reads a surface it paints from.
    auto* data = const_cast<uint8_t*>(image->pixels.data());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, int(row_bytes));
    auto* kept = new std::shared_ptr<const ImageData>(image);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kept_image_key, kept,
                                    [](void* held) { delete static_cast<std::shared_ptr<const ImageData>*>(held); }) !=
            CAIRO_STATUS_SUCCESS) {
        delete kept;
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace

void Img::paint_content(PaintContext& cx) {
    if (!image || image->width == 0 || image->height == 0) return;
    if (!cache) {
        cache = std::make_shared<Cache>();
        cache->surface = surface_over_pixels(image);
    }
    if (!cache->surface) {
        cache->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image->width), int(image->height));
        cairo_surface_flush(cache->surface);
        auto* dst = cairo_image_surface_get_data(cache->surface);
        int stride = cairo_image_surface_get_stride(cache->surface);
        for (uint32_t y = 0; y < image->height; ++y) {
            for (uint32_t x = 0; x < image->width; ++x) {
                const uint8_t* p = &image->pixels[(size_t(y) * image->width + x) * 4];
                uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
                if (image->format == PixelFormat::bgra) std::swap(r, b);
                uint32_t px = (uint32_t(a) << 24) | (uint32_t(r * a / 255) << 16) | (uint32_t(g * a / 255) << 8) |
                              uint32_t(b * a / 255);
                *reinterpret_cast<uint32_t*>(dst + size_t(y) * stride + x * 4) = px;
            }
        }
        cairo_surface_mark_dirty(cache->surface);
    }
    auto* cr = cx.cairo();
    double sx = bounds.size.width / image->width, sy = bounds.size.height / image->height;
    if (fit == ObjectFit::contain) sx = sy = std::min(sx, sy);
    if (fit == ObjectFit::cover) sx = sy = std::max(sx, sy);
    double w = image->width * sx, h = image->height * sy;
    cairo_save(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    cairo_translate(cr, bounds.origin.x + (bounds.size.width - w) / 2, bounds.origin.y + (bounds.size.height - h) / 2);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, cache->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter == ImageFilter::bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

Img img(std::shared_ptr<const ImageData> image) {
    Img i;
    i.image = std::move(image);
    return i;
}

Path& Path::move_to(Point p) { segments_.push_back({Segment::Kind::move, p, {}}); return *this; }
Path& Path::line_to(Point p) { segments_.push_back({Segment::Kind::line, p, {}}); return *this; }
Path& Path::quadratic_to(Point c, Point to) { segments_.push_back({Segment::Kind::quad, c, to}); return *this; }
Path& Path::close() { segments_.push_back({Segment::Kind::close, {}, {}}); return *this; }

namespace {

void trace(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    Point cur{};
    for (const auto& s : path.segments()) {
        switch (s.kind) {
            case Path::Segment::Kind::move: cairo_move_to(cr, s.a.x, s.a.y); cur = s.a; break;
            case Path::Segment::Kind::line: cairo_line_to(cr, s.a.x, s.a.y); cur = s.a; break;
            case Path::Segment::Kind::quad: {
                // A quadratic curve is a cubic with control points two thirds of the way.
                Point c1{cur.x + 2.f / 3 * (s.a.x - cur.x), cur.y + 2.f / 3 * (s.a.y - cur.y)};
                Point c2{s.b.x + 2.f / 3 * (s.a.x - s.b.x), s.b.y + 2.f / 3 * (s.a.y - s.b.y)};
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, s.b.x, s.b.y);
                cur = s.b;
                break;
            }
            case Path::Segment::Kind::close: cairo_close_path(cr); break;
        }
    }
}

void set_color(cairo_t* cr, Hsla c) {
    auto r = c.to_rgba();
    cairo_set_source_rgba(cr, r.r, r.g, r.b, r.a);
}

}  // namespace

void CanvasPainter::fill(const Path& path, Hsla color) {
    trace(cx_.cairo(), path);
    set_color(cx_.cairo(), color);
    cairo_fill(cx_.cairo());
}

void CanvasPainter::stroke(const Path& path, Hsla color, float width) {
    trace(cx_.cairo(), path);
    set_color(cx_.cairo(), color);
    cairo_set_line_width(cx_.cairo(), width);
    cairo_stroke(cx_.cairo());
}

void CanvasPainter::fill_rect(Bounds b, Hsla color) {
    cairo_rectangle(cx_.cairo(), b.origin.x, b.origin.y, b.size.width, b.size.height);
    set_color(cx_.cairo(), color);
    cairo_fill(cx_.cairo());
}

void Canvas::paint_content(PaintContext& cx) {
    if (!painter) return;
    CanvasPainter p(cx);
    cairo_save(cx.cairo());
    // Drawing stays inside the canvas, so a repaint of it touches nothing around it.
    cairo_rectangle(cx.cairo(), bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cx.cairo());
    painter(bounds, p);
    cairo_restore(cx.cairo());
}

Canvas canvas(std::function<void(Bounds, CanvasPainter&)> paint) {
    Canvas c;
    c.painter = std::move(paint);
    return c;
}

}  // namespace kelv

#pragma once
// Parsing an SVG document and drawing it into a new cairo image: the one way the framework, the
// listing's application icons and the build-time icon tool draw one, so that a mask made at
// build time holds the very pixels a window would draw. The library's functions come in as
// arguments: the program opens the library on first use (svg_library.h), the tool links it.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <string_view>

namespace kelv {

// The document parsed from memory, without a base file, so the drawing cannot reach other
// files; null when it does not parse. The caller unrefs it.
inline RsvgHandle* parse_svg(std::string_view document, decltype(&::rsvg_handle_new_from_data) new_from_data) {
    GError* error = nullptr;
    RsvgHandle* handle = new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), &error);
    if (error) g_error_free(error);
    return handle;
}

struct SvgDrawing {
    cairo_surface_t* surface;  // the caller's to destroy; flushed
    bool drawn;                // false when the library gave up on the document part way
};

// The document drawn to fill `width` × `height` pixels of a new image in `format`.
inline SvgDrawing draw_svg(RsvgHandle* handle, int width, int height, cairo_format_t format,
                           decltype(&::rsvg_handle_render_document) render_document) {
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    GError* error = nullptr;
    const bool drawn = render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return {surface, drawn};
}

}  // namespace kelv

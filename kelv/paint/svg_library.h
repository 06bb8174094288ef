#pragma once
// The SVG library (librsvg), opened when a document is first drawn rather than linked: a start
// draws its icons from masks made at build time (svg_mask.h), and a linked library's relocated
// data and tables, about 2 MiB of a window's own memory, would be paid by every run. The one
// home of the library's functions the program calls; the declarations are the library's.

#include <librsvg/rsvg.h>

#include <expected>
#include <string>

namespace kelv {

struct SvgLibrary {
    decltype(&::rsvg_handle_new_from_data) rsvg_handle_new_from_data;
    decltype(&::rsvg_handle_render_document) rsvg_handle_render_document;
};

// The library, opened by the first call (of any thread), or why it cannot be: it is missing or
// lacks a function (said once on standard error too). Once open it stays open.
const std::expected<SvgLibrary, std::string>& svg_library();

}  // namespace kelv

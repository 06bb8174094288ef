#include "kelv/paint/svg_library.h"

#include <cstdio>

#include "base/shared_library.h"

namespace kelv {

namespace {

// The soname of the series whose functions the declarations are.
constexpr const char* library_name = "librsvg-2.so.2";

std::expected<SvgLibrary, std::string> open_library() {
    const auto library = vorna::base::open_library(library_name);
    if (!library) return std::unexpected(library.error());
    SvgLibrary l{};
    if (!vorna::base::find_function(*library, "rsvg_handle_new_from_data", l.rsvg_handle_new_from_data) ||
        !vorna::base::find_function(*library, "rsvg_handle_render_document", l.rsvg_handle_render_document))
        return std::unexpected(std::string(library_name) + " lacks a function");
    return l;
}

}  // namespace

const std::expected<SvgLibrary, std::string>& svg_library() {
    static const std::expected<SvgLibrary, std::string> library = [] {
        auto opened = open_library();
        if (!opened) std::fprintf(stderr, "SVG documents cannot be drawn: %s\n", opened.error().c_str());
        return opened;
    }();
    return library;
}

}  // namespace kelv

#include "kelv/paint/svg_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace kelv {

namespace {

// The soname of the series whose functions the declarations are.
constexpr const char* library_name = "librsvg-2.so.2";

template <typename Function>
bool find(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

std::expected<SvgLibrary, std::string> open_library() {
    void* library = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        return std::unexpected(std::string("cannot open ") + library_name + (why ? std::string(": ") + why : ""));
    }
    SvgLibrary l{};
    // A library without every function stays open: closing it could take another user's copy
    // with it, and the process asks only once.
    if (!find(library, "rsvg_handle_new_from_data", l.rsvg_handle_new_from_data) ||
        !find(library, "rsvg_handle_render_document", l.rsvg_handle_render_document))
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

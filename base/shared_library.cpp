#include "base/shared_library.h"

#include <dlfcn.h>

namespace vorna::base {

std::expected<SharedLibrary, std::string> open_library(const std::string& name, const std::string& shown_as) {
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return std::unexpected("cannot open " + shown_as + (why ? std::string(": ") + why : std::string()));
    }
    return SharedLibrary{handle};
}

void* find_symbol(SharedLibrary library, const char* name) { return ::dlsym(library.handle, name); }

} // namespace vorna::base

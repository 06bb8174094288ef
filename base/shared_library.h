// Shared libraries opened while the program runs rather than linked, so a run
// that never needs one does not pay for its relocated data and pages. A library
// opened so is never closed: closing one could run its teardown, or take with
// it a copy another part of the process uses, and each is opened once.
#pragma once

#include <expected>
#include <string>

namespace vorna::base {

struct SharedLibrary {
    void* handle = nullptr;
};

// The library `name` (a soname, looked for where the system's loader looks,
// or a path), its symbols bound at once and kept to itself; or "cannot open
// `shown_as`: " and the loader's reason.
std::expected<SharedLibrary, std::string> open_library(const std::string& name, const std::string& shown_as);
inline std::expected<SharedLibrary, std::string> open_library(const std::string& name) { return open_library(name, name); }

// The address of the symbol `name` of `library`, or null when it has none.
void* find_symbol(SharedLibrary library, const char* name);

// Points `into` at the function `name` of `library`; false when it has none.
template <typename Function>
bool find_function(SharedLibrary library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(find_symbol(library, name));
    return into != nullptr;
}

} // namespace vorna::base

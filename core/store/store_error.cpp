#include "core/store/store_error.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

#include <fmt/format.h>

namespace vorna::core {

std::string StoreError::display_text() const {
    if (kind != StoreErrorKind::os) return message;
    char buffer[256];
    const char* description = strerror_r(code, buffer, sizeof buffer); // the GNU form returns the text
    return fmt::format("{} (os error {})", description, code);
}

void print_store_failure(std::string_view prefix, const StoreError& error) {
    fmt::print(stderr, "{}{}\n", prefix, error.display_text());
}

bool StoreError::is_not_found() const { return kind == StoreErrorKind::os && code == ENOENT; }

} // namespace vorna::core

#include "core/store/store_error.h"

#include <cstdio>

#include <fmt/format.h>

namespace vorna::core {

void print_store_failure(std::string_view prefix, const StoreError& error) {
    fmt::print(stderr, "{}{}\n", prefix, error.display_text());
}

} // namespace vorna::core

#include "core/update/fetch_error.h"

#include <fmt/format.h>

namespace vorna::core {

std::string FetchError::to_text() const {
    struct Text {
        std::string operator()(const Status& status) const { return fmt::format("HTTP {}", status.code); }
        std::string operator()(const TooLarge&) const { return std::string(fetch_too_large_text); }
        std::string operator()(const Other& other) const { return other.message; }
    };
    return std::visit(Text{}, error);
}

} // namespace vorna::core

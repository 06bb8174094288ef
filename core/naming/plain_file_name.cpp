#include "core/naming/plain_file_name.h"

#include <string>

namespace vorna::core {

std::expected<void, base::OsError> check_plain_file_name(std::string_view name) {
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\") == std::string_view::npos;
    if (plain) return {};
    return std::unexpected(
        base::OsError::with_message(base::ErrorKind::InvalidInput, std::string(invalid_name_text) + std::string(name)));
}

} // namespace vorna::core

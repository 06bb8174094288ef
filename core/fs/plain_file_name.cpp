#include "core/fs/plain_file_name.h"

#include "core/text/os_error_text.h"

namespace vorna::core {

std::expected<void, base::OsError> check_plain_file_name(std::string_view name) {
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\") == std::string_view::npos;
    if (plain) return {};
    return std::unexpected(invalid_name_error(name));
}

} // namespace vorna::core

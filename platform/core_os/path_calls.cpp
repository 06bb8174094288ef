#include "platform/core_os/path_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "base/utf8.h"

namespace vorna::platform {

std::expected<void, base::OsError> remove_entry(std::string_view path) {
    if (::unlink(std::string(path).c_str()) != 0) return std::unexpected(base::OsError::last_os());
    return {};
}

std::optional<std::string> real_path(std::string_view path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(std::string(path).c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return base::utf8_lossy(resolved.get());
}

} // namespace vorna::platform

#include "ui/script/script_path_guard.h"

#include <fmt/format.h>

#include "platform/probes/path_inside.h"

namespace vorna::ui {

std::expected<void, std::string> resolve_script_path(std::string_view path, std::string_view root) {
    if (platform::path_inside_root(path, root)) return {};
    return std::unexpected(outside_root_text(path));
}

std::string outside_root_text(std::string_view path) { return fmt::format("{}은(는) 시나리오 폴더 밖입니다", path); }

} // namespace vorna::ui

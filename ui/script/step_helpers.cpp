#include "ui/script/step_helpers.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/path/path.h"

namespace vorna::ui {

namespace {

bool has_eject_button(const SidebarVolumes& volumes, const core::SidebarItem& row) {
    return volumes.ejectable.contains(row.path);
}

// [("/", false), ("/media/usb", true)]
std::string volume_rows_text(const SidebarVolumes& volumes) {
    std::string out = "[";
    for (const core::SidebarItem& row : volumes.volumes) {
        if (out.size() > 1) out += ", ";
        out += fmt::format("(\"{}\", {})", row.path, has_eject_button(volumes, row));
    }
    return out + "]";
}

} // namespace

std::expected<std::string, std::string> check_no_eject_on_root_volume(bool volumes_read, std::string_view system_path,
                                                                      const SidebarVolumes& volumes) {
    if (!volumes_read) return std::unexpected(std::string("볼륨 목록을 아직 읽지 않았습니다(wait_volumes 뒤에 확인)"));
    const std::string key = core::path_key(system_path);
    const auto row = std::ranges::find_if(
        volumes.volumes, [&](const core::SidebarItem& item) { return core::path_key(item.path) == key; });
    if (row == volumes.volumes.end()) {
        return std::unexpected(
            fmt::format("사이드바에 시스템 볼륨 {} 줄이 없음: {}", system_path, volume_rows_text(volumes)));
    }
    if (has_eject_button(volumes, *row))
        return std::unexpected(fmt::format("시스템 볼륨 {}에 꺼내기 단추가 있음", system_path));
    const auto ejectable = std::ranges::count_if(
        volumes.volumes, [&](const core::SidebarItem& item) { return has_eject_button(volumes, item); });
    return fmt::format("no_eject_on_root_volume {} (꺼내기 단추 {}개)", system_path, ejectable);
}

} // namespace vorna::ui

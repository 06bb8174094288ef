// Checks a scripted step makes against what the sidebar has read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "ui/sidebar/place_services.h"

namespace vorna::ui {

// The system volume's row (the first volume row whose path has the system
// path's comparison key) offers no eject button. Passes with
// "no_eject_on_root_volume {path} (꺼내기 단추 {n}개)", n counting the
// ejectable rows of the whole list; fails before the list was read, without
// such a row, or when that row can be ejected.
std::expected<std::string, std::string> check_no_eject_on_root_volume(bool volumes_read, std::string_view system_path,
                                                                      const SidebarVolumes& volumes);

} // namespace vorna::ui

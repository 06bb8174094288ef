// Where the desktop portal answers on the session bus.
#pragma once

namespace kelv::linux_platform {

inline constexpr const char* portal_service = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_path = "/org/freedesktop/portal/desktop";

} // namespace kelv::linux_platform

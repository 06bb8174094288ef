// The desktop's FUSE bridge, which shows each share gio mounted as a folder
// of its mount point (below $XDG_RUNTIME_DIR/gvfs). Work on a share goes
// through it to the share's daemon, which speaks to the server: each call
// into the bridge is a request to a server that may be slow or stop
// answering, and the WebDAV daemon keeps one of its few connections for
// every rename (a MOVE) until it has none left and the whole mount stalls.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

inline constexpr std::string_view desktop_bridge_type = "fuse.gvfsd-fuse";

// Whether the path lies on a WebDAV share of the bridge (its share folder,
// core/text/bridge_share.h, named "dav:..." or "davs:...").
bool on_bridge_webdav_share(std::string_view path);

// The distinct share folders of the paths that lie on a share of the
// bridge, in the paths' order.
std::vector<std::string> bridge_share_folders(std::span<const std::string> paths);

} // namespace vorna::core

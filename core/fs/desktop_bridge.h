// The desktop's FUSE bridge, which shows each share gio mounted as a folder
// of its mount point (below $XDG_RUNTIME_DIR/gvfs). Work on a share goes
// through it to the share's daemon, which speaks to the server: each call
// into the bridge is a request to a server that may be slow or stop
// answering, and the WebDAV daemon keeps one of its few connections for
// every rename (a MOVE) until it has none left and the whole mount stalls.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

inline constexpr std::string_view desktop_bridge_type = "fuse.gvfsd-fuse";

// The folder of the share that holds the absolute path on a bridge of mount
// table text: the bridge's mount point joined with the path's first
// component below it. None for a path on any other mount, and for the
// bridge's own folder.
std::optional<std::string> bridge_share_folder(std::string_view table, std::string_view path);
// The same in this process's mount table; none when it cannot be read.
std::optional<std::string> bridge_share_folder(std::string_view path);
// Whether the path lies on a WebDAV share of a bridge (its share folder
// named "dav:..." or "davs:..."), in this process's mount table.
bool on_bridge_webdav_share(std::string_view path);
// The distinct share folders of the paths that lie on a bridge, in the
// paths' order, from one read of this process's mount table.
std::vector<std::string> bridge_share_folders(std::span<const std::string> paths);

} // namespace vorna::core

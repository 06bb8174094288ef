// The shares the desktop's FUSE bridge shows as folders below
// $XDG_RUNTIME_DIR/gvfs, one folder a mount, named for the mount's address:
// "smb-share:port=4450,server=127.0.0.1,share=share",
// "dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav". People know such a
// place as "share on 127.0.0.1", as the desktop's file chooser names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

struct BridgeShare {
    std::string scheme; // "smb-share", "dav", "davs", "sftp", ...
    std::string server; // the host, decoded
    std::string share;  // the share, or the last folder of the address's path; may be empty
    bool operator==(const BridgeShare&) const = default;
};

// The share a bridge folder name stands for; none for a name that is not of
// the form "scheme:key=value,..." with a server or host.
std::optional<BridgeShare> parse_bridge_folder_name(std::string_view name);

// "share on server", or the server alone when the address names no share.
std::string share_place_name(UiLanguage language, const BridgeShare& share);

// The share of a path that is a bridge folder itself (its last component);
// none for any other path.
std::optional<BridgeShare> bridge_share_of(std::string_view path);

// The bridge folder a path lies in: the path itself or the ancestor that is
// a bridge folder (the mount's root); none for a path on no share.
std::optional<std::string_view> bridge_share_root(std::string_view path);

// The place name of a path that is a bridge folder itself (its last
// component); none for any other path.
std::optional<std::string> bridge_place_name(UiLanguage language, std::string_view path);

} // namespace vorna::core

// Folder names of the desktop's FUSE bridge: any text is refused or gives a
// share with a server, and its place name holds that server.
#include "core/text/bridge_share.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (const auto share = parse_bridge_folder_name(text)) {
        vorna::fuzz::require(!share->server.empty(), "a share always has its server");
        vorna::fuzz::require(share->server.size() <= text.size() && share->share.size() <= text.size(),
                             "decoding never grows a value");
        const std::string name = share_place_name(UiLanguage::English, *share);
        vorna::fuzz::require(name.find(share->server) != std::string::npos, "the place name holds the server");
    }
    // A text holding "/" names a folder deeper down, which may stand in an old-style ".gvfs" bridge folder.
    if (text.find('/') == std::string_view::npos) {
        if (const auto name = bridge_place_name(UiLanguage::Korean, "/run/user/1/gvfs/" + std::string(text)))
            vorna::fuzz::require(parse_bridge_folder_name(text).has_value(), "only a share's folder gets a place name");
    }
    return 0;
}

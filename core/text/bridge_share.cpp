#include "core/text/bridge_share.h"

#include "base/percent_encoding.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

// The last non-empty folder of a path ("/dav/team/" gives "team").
std::string last_path_folder(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

std::optional<BridgeShare> parse_bridge_folder_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    BridgeShare share{.scheme = std::string(name.substr(0, colon)), .server = {}, .share = {}};
    for (char c : share.scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'))
            return std::nullopt;
    std::string_view rest = name.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = pair.substr(0, equals);
        // The bridge writes ',' '=' '/' '%' and other bytes of a value as %XX;
        // a value that does not decode to text is not one the bridge wrote.
        const std::optional<std::string> value = base::percent_decode(pair.substr(equals + 1));
        if (!value) return std::nullopt;
        if (key == "server" || key == "host") share.server = *value;
        else if (key == "share") share.share = *value;
        else if (key == "prefix" && share.share.empty()) share.share = last_path_folder(*value);
    }
    if (share.server.empty()) return std::nullopt;
    return share;
}

std::string share_place_name(UiLanguage language, const BridgeShare& share) {
    if (share.share.empty()) return share.server;
    return fill_placeholders(ui_text(language, text::share_on_server),
                             {{"share", share.share}, {"server", share.server}});
}

std::optional<BridgeShare> bridge_share_of(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    const std::string_view parent = path.substr(0, slash);
    const std::string_view parent_name = parent.substr(parent.rfind('/') + 1);
    if (parent_name != "gvfs" && parent_name != ".gvfs") return std::nullopt;
    return parse_bridge_folder_name(path.substr(slash + 1));
}

std::optional<std::string_view> bridge_share_root(std::string_view path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string_view candidate = path.substr(0, end);
        if (bridge_share_of(candidate)) return candidate;
        if (end == std::string_view::npos) return std::nullopt;
    }
}

std::optional<std::string> bridge_place_name(UiLanguage language, std::string_view path) {
    const auto share = bridge_share_of(path);
    if (!share) return std::nullopt;
    return share_place_name(language, *share);
}

} // namespace vorna::core

// The earlier applications' saved workspaces as the legacy snapshot carries
// them, and the pane peers of the earlier Windows application's own files.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_record.h"

namespace vorna::core {

// A further pane of a workspace in the snapshot.
struct LegacyPeer {
    std::string path;
    std::string mode;
    std::string filter;
    friend bool operator==(const LegacyPeer&, const LegacyPeer&) = default;
};

// A saved workspace in the snapshot; names are kept as the earlier
// application spelled them and interpreted only when adopted.
struct LegacyWorkspace {
    std::string id;
    std::string name;
    std::vector<std::string> tabs;
    std::uint64_t activeIndex = 0;
    std::string layout;
    std::optional<std::string> view;
    std::vector<LegacyPeer> peers;
    std::optional<std::string> sort;
    bool descending = false;
    bool hidden = false;
    friend bool operator==(const LegacyWorkspace&, const LegacyWorkspace&) = default;
};

// A pane of a workspace in the earlier Windows application's files.
struct Peer {
    std::string Path;
    std::string Filter;
    std::string Mode;
    friend bool operator==(const Peer&, const Peer&) = default;
};

inline auto json_form(json::Of<LegacyPeer>) {
    return json::record<LegacyPeer>("struct LegacyPeer", json::field("path", &LegacyPeer::path),
                                    json::field("mode", &LegacyPeer::mode), json::field("filter", &LegacyPeer::filter));
}

inline auto json_form(json::Of<LegacyWorkspace>) {
    using W = LegacyWorkspace;
    using json::field;
    return json::record<W>("struct LegacyWorkspace", field("id", &W::id), field("name", &W::name),
                           field("tabs", &W::tabs), field("activeIndex", &W::activeIndex), field("layout", &W::layout),
                           field("view", &W::view).omit_when_none(), field("peers", &W::peers), field("sort", &W::sort).omit_when_none(),
                           field("descending", &W::descending, false), field("hidden", &W::hidden, false));
}

inline auto json_form(json::Of<Peer>) {
    return json::record<Peer>("struct Peer", json::field("Path", &Peer::Path), json::field("Filter", &Peer::Filter, ""),
                              json::field("Mode", &Peer::Mode, ""));
}

// The "Peers" list of a workspace of the earlier Windows application.
std::expected<std::vector<Peer>, json::JsonError> read_windows_peers(const json::JsonValue& value);

} // namespace vorna::core

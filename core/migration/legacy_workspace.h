// The earlier applications' saved workspaces as the legacy snapshot carries
// them, and the pane peers of the earlier Windows application's own files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

} // namespace vorna::core

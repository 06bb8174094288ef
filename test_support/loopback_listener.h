// A listening TCP socket on 127.0.0.1 at a port the kernel picks, for the
// test servers that stand in for web peers.
#pragma once

#include <cstdint>
#include <optional>

namespace vorna::testing {

struct LoopbackListener {
    int fd = -1; // the caller's to close
    std::uint16_t port = 0;
};

// Nothing when no socket could be made, bound or listened on.
std::optional<LoopbackListener> listen_on_loopback();

} // namespace vorna::testing

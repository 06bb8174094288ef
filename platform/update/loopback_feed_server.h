// A minimal HTTP/1.1 server on 127.0.0.1 that answers a table of paths, so
// that scripted update runs and tests fetch the policy, the feed and the
// packages over real HTTP from a port the system picks. Every connection is
// answered once and closed; the paths starting with "/redirect" answer a 302.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/os_error.h"

namespace vorna::platform {

using FeedRoutes = std::map<std::string, std::string>; // request path to response body

class LoopbackFeedServer {
  public:
    static std::expected<LoopbackFeedServer, base::OsError> start();

    LoopbackFeedServer(LoopbackFeedServer&& other) noexcept;
    LoopbackFeedServer& operator=(LoopbackFeedServer&& other) noexcept;
    LoopbackFeedServer(const LoopbackFeedServer&) = delete;
    LoopbackFeedServer& operator=(const LoopbackFeedServer&) = delete;
    // Stops the server: the accept loop wakes, sees the flag and ends.
    ~LoopbackFeedServer();

    void set_routes(FeedRoutes routes);
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string base_url() const;

    struct Shared {
        std::mutex lock;
        FeedRoutes routes;
        std::atomic<bool> stop{false};
    };

  private:
    LoopbackFeedServer() = default;
    void stop();

    std::shared_ptr<Shared> shared_;
    std::uint16_t port_ = 0;
};

} // namespace vorna::platform

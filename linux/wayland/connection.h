// The compositor connection: where its socket is (from the display
// environment), connecting to it, and the shared owner of the wl_display
// that the client and its windows hold, so the connection closes only after
// the last protocol object made on it is gone.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/unique_fd.h"
#include "kelv/platform/error.h"
#include "kelv/platform/platform_types.h"
#include "linux/platform/gpu_hint.h"

struct wl_display;
struct wl_proxy;

namespace kelv::linux_platform {

// Any protocol object as the library's generic proxy, and its object id.
inline wl_proxy* as_proxy(void* object) { return static_cast<wl_proxy*>(object); }
std::uint32_t proxy_id(void* object);
// A surface position the protocol gives in its fixed-point numbers (wl_fixed_t).
kelv::Point point_of(std::int32_t fixed_x, std::int32_t fixed_y);

// WAYLAND_DISPLAY when it is absolute, else joined to XDG_RUNTIME_DIR with one slash.
std::expected<std::string, kelv::Error> wayland_socket_path(const kelv::DisplayEnvironment& environment);

// A connected close-on-exec Unix stream socket.
std::expected<vorna::base::UniqueFd, kelv::Error> connect_wayland_socket(const std::string& path);

// The GPU the compositor at `socket_path` renders with, as its linux-dmabuf
// feedback names the main device. Asked on a short-lived connection of its own;
// none when that fails or the compositor does not say. Blocks until the
// compositor has answered.
std::optional<GpuIds> probe_compositor_gpu(const std::string& socket_path, const std::filesystem::path& sys = "/sys");

class WaylandConnection {
public:
    // Takes over the socket; it is closed with the connection.
    static std::expected<std::shared_ptr<WaylandConnection>, kelv::Error> from_socket(vorna::base::UniqueFd socket);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    // Sends every queued request; false when the connection broke.
    bool flush() const;

private:
    explicit WaylandConnection(wl_display* display) : display_(display) {}
    wl_display* display_;
};

} // namespace kelv::linux_platform

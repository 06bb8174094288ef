#include "linux/wayland/connection.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include <wayland-client-core.h>

#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {

std::expected<std::string, kelv::Error> wayland_socket_path(const kelv::DisplayEnvironment& environment) {
    const auto& name = environment.wayland_display;
    if (!name || name->empty()) {
        return std::unexpected(kelv::Error{"WAYLAND_DISPLAY is not set", {}});
    }
    if (name->front() == '/') {
        return *name;
    }
    const auto& folder = environment.xdg_runtime_dir;
    if (!folder || folder->empty()) {
        return std::unexpected(kelv::Error{"XDG_RUNTIME_DIR is not set", {}});
    }
    return folder->back() == '/' ? *folder + *name : *folder + "/" + *name;
}

std::expected<vorna::base::UniqueFd, kelv::Error> connect_wayland_socket(const std::string& path) {
    auto failure = [&](std::string cause) {
        return std::unexpected(kelv::Error{"failed to connect to Wayland compositor at " + path, {std::move(cause)}});
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.find('\0') != std::string::npos) {
        return failure("paths must not contain interior null bytes");
    }
    if (path.size() >= sizeof address.sun_path) {
        return failure("path must be shorter than SUN_LEN");
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    vorna::base::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return failure(errno_text(errno));
    }
    int connected;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected < 0 && errno == EINTR);
    if (connected < 0) {
        return failure(errno_text(errno));
    }
    return socket;
}

std::expected<std::shared_ptr<WaylandConnection>, kelv::Error>
WaylandConnection::from_socket(vorna::base::UniqueFd socket) {
    wl_display* display = wl_display_connect_to_fd(socket.get());
    if (display == nullptr) {
        return std::unexpected(kelv::Error{"failed to connect to Wayland compositor",
                                           {"The wayland library could not be loaded"}});
    }
    (void)socket.release(); // wl_display_disconnect closes it
    return std::shared_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::~WaylandConnection() {
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool WaylandConnection::flush() const {
    while (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (errno == EAGAIN) {
            return true; // the rest goes with the next flush
        }
    }
    return true;
}

} // namespace kelv::linux_platform

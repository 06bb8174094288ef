#include "linux/wayland/connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <wayland-client.h>

#include "linux/event_loop/ping.h"
#include "linux/wayland/protocols/linux-dmabuf-unstable-v1-client.h"

namespace kelv::linux_platform {

std::uint32_t proxy_id(void* object) { return wl_proxy_get_id(as_proxy(object)); }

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

kelv::Point point_of(std::int32_t fixed_x, std::int32_t fixed_y) {
    return {static_cast<float>(wl_fixed_to_double(fixed_x)), static_cast<float>(wl_fixed_to_double(fixed_y))};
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

namespace {

struct GpuProbe {
    std::uint32_t dmabuf_name = 0;
    std::uint32_t dmabuf_version = 0;
    std::optional<dev_t> main_device;
};

const wl_registry_listener probe_registry_listener{
    .global =
        [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* probe = static_cast<GpuProbe*>(data);
            if (probe->dmabuf_name == 0 && std::strcmp(interface, zwp_linux_dmabuf_v1_interface.name) == 0) {
                probe->dmabuf_name = name;
                probe->dmabuf_version = version;
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

const zwp_linux_dmabuf_feedback_v1_listener probe_feedback_listener{
    .done = [](void*, zwp_linux_dmabuf_feedback_v1*) {},
    .format_table = [](void*, zwp_linux_dmabuf_feedback_v1*, std::int32_t fd, std::uint32_t) { ::close(fd); },
    .main_device =
        [](void* data, zwp_linux_dmabuf_feedback_v1*, wl_array* device) {
            if (device->size == sizeof(dev_t)) {
                dev_t number{};
                std::memcpy(&number, device->data, sizeof number);
                static_cast<GpuProbe*>(data)->main_device = number;
            }
        },
    .tranche_done = [](void*, zwp_linux_dmabuf_feedback_v1*) {},
    .tranche_target_device = [](void*, zwp_linux_dmabuf_feedback_v1*, wl_array*) {},
    .tranche_formats = [](void*, zwp_linux_dmabuf_feedback_v1*, wl_array*) {},
    .tranche_flags = [](void*, zwp_linux_dmabuf_feedback_v1*, std::uint32_t) {},
};

// The default feedback came with version 4.
constexpr std::uint32_t dmabuf_feedback_version = 4;

} // namespace

std::optional<GpuIds> probe_compositor_gpu(const std::string& socket_path, const std::filesystem::path& sys) {
    auto socket = connect_wayland_socket(socket_path);
    if (!socket) {
        return std::nullopt;
    }
    auto connection = WaylandConnection::from_socket(std::move(*socket));
    if (!connection) {
        return std::nullopt;
    }
    wl_display* display = (*connection)->display();
    GpuProbe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &probe_registry_listener, &probe);
    if (wl_display_roundtrip(display) >= 0 && probe.dmabuf_name != 0 &&
        probe.dmabuf_version >= dmabuf_feedback_version) {
        auto* dmabuf = static_cast<zwp_linux_dmabuf_v1*>(
            wl_registry_bind(registry, probe.dmabuf_name, &zwp_linux_dmabuf_v1_interface, dmabuf_feedback_version));
        auto* feedback = zwp_linux_dmabuf_v1_get_default_feedback(dmabuf);
        zwp_linux_dmabuf_feedback_v1_add_listener(feedback, &probe_feedback_listener, &probe);
        if (wl_display_roundtrip(display) < 0) {
            probe.main_device.reset();
        }
        zwp_linux_dmabuf_feedback_v1_destroy(feedback);
        zwp_linux_dmabuf_v1_destroy(dmabuf);
    }
    wl_registry_destroy(registry);
    connection->reset();
    if (!probe.main_device) {
        return std::nullopt;
    }
    return gpu_ids_from_device_number(*probe.main_device, sys);
}

} // namespace kelv::linux_platform

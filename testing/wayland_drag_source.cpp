// Another Wayland program for end-to-end tests of drops: it shows one plain
// window and, at the first button press on it, starts a drag of the uri list
// given as its argument and hides the window, so that the pointer moves on
// over whatever lies below. It writes the list to each reader, prints
// "ready" once its window is shown and "finished" or "cancelled" at the
// drag's end, then exits.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <wayland-client.h>

#include "linux/wayland/protocols/xdg-shell-client.h"

namespace {

struct Source {
    std::string uri_list;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* manager = nullptr;
    wl_data_device* device = nullptr;
    wl_pointer* pointer = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    int width = 0, height = 0;
    bool shown = false, dragging = false, done = false;
};

void announce(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A buffer of one colour, the size the compositor asked for.
void draw(Source& s) {
    const int width = s.width > 0 ? s.width : 320, height = s.height > 0 ? s.height : 240;
    const int stride = width * 4, size = stride * height;
    const int fd = ::memfd_create("drag-source", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, size) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (int i = 0; i < width * height; ++i) pixels[i] = 0xff3060a0;
    ::munmap(pixels, static_cast<std::size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_surface_attach(s.surface, buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, width, height);
    wl_surface_commit(s.surface);
}

const wl_data_source_listener source_listener{
    .target = [](void*, wl_data_source*, const char*) {},
    .send =
        [](void* data, wl_data_source*, const char*, std::int32_t fd) {
            const auto& list = static_cast<Source*>(data)->uri_list;
            for (std::size_t done = 0; done < list.size();) {
                const auto wrote = ::write(fd, list.data() + done, list.size() - done);
                if (wrote <= 0) break;
                done += static_cast<std::size_t>(wrote);
            }
            ::close(fd);
        },
    .cancelled =
        [](void* data, wl_data_source*) {
            announce("cancelled");
            static_cast<Source*>(data)->done = true;
        },
    .dnd_drop_performed = [](void*, wl_data_source*) {},
    .dnd_finished =
        [](void* data, wl_data_source*) {
            announce("finished");
            static_cast<Source*>(data)->done = true;
        },
    .action = [](void*, wl_data_source*, std::uint32_t) {},
};

const wl_pointer_listener pointer_listener{
    .enter = [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
    .leave = [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    .motion = [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    .button =
        [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state) {
            auto& s = *static_cast<Source*>(data);
            if (state != WL_POINTER_BUTTON_STATE_PRESSED || s.dragging || s.device == nullptr) return;
            s.dragging = true;
            wl_data_source* source = wl_data_device_manager_create_data_source(s.manager);
            wl_data_source_add_listener(source, &source_listener, &s);
            wl_data_source_offer(source, "text/uri-list");
            wl_data_source_set_actions(source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
            wl_data_device_start_drag(s.device, source, s.surface, nullptr, serial);
            // Out of the way: the shell shows the window below, and the pointer moves on over it.
            xdg_toplevel_destroy(std::exchange(s.toplevel, nullptr));
            xdg_surface_destroy(std::exchange(s.shell_surface, nullptr));
            wl_surface_attach(s.surface, nullptr, 0, 0);
            wl_surface_commit(s.surface);
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const xdg_wm_base_listener wm_base_listener{
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_toplevel_listener toplevel_listener{
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
            auto& s = *static_cast<Source*>(data);
            s.width = width;
            s.height = height;
        },
    .close = [](void* data, xdg_toplevel*) { static_cast<Source*>(data)->done = true; },
};

const xdg_surface_listener shell_surface_listener{
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            auto& s = *static_cast<Source*>(data);
            xdg_surface_ack_configure(surface, serial);
            if (!s.dragging) {
                draw(s);
                if (!s.shown) {
                    s.shown = true;
                    announce("ready");
                }
            }
        },
};

const wl_registry_listener registry_listener{
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            auto& s = *static_cast<Source*>(data);
            const std::string_view which = interface;
            if (which == "wl_compositor") {
                s.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
            } else if (which == "wl_shm") {
                s.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            } else if (which == "xdg_wm_base") {
                s.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            } else if (which == "wl_seat" && s.seat == nullptr) {
                s.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
            } else if (which == "wl_data_device_manager") {
                s.manager = static_cast<wl_data_device_manager*>(
                    wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3));
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URI-LIST\n", argv[0]);
        return 2;
    }
    Source s;
    s.uri_list = argv[1];
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &s);
    wl_display_roundtrip(display);
    if (s.compositor == nullptr || s.shm == nullptr || s.wm_base == nullptr || s.seat == nullptr || s.manager == nullptr) {
        std::fprintf(stderr, "the compositor lacks a global this program needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(s.wm_base, &wm_base_listener, &s);
    s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);
    s.pointer = wl_seat_get_pointer(s.seat);
    wl_pointer_add_listener(s.pointer, &pointer_listener, &s);
    s.surface = wl_compositor_create_surface(s.compositor);
    s.shell_surface = xdg_wm_base_get_xdg_surface(s.wm_base, s.surface);
    xdg_surface_add_listener(s.shell_surface, &shell_surface_listener, &s);
    s.toplevel = xdg_surface_get_toplevel(s.shell_surface);
    xdg_toplevel_add_listener(s.toplevel, &toplevel_listener, &s);
    xdg_toplevel_set_title(s.toplevel, "drag source");
    wl_surface_commit(s.surface);
    while (!s.done && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
    return 0;
}

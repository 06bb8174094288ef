// A small Wayland compositor for tests, on its own thread: it announces the
// globals a test asks for (any interface and version the protocol code
// knows), accepts every request, creates the objects requests make, and
// records each request as a line ("xdg_surface.set_window_geometry 10 10 800
// 600"). Tests then send events to the recorded objects. It draws nothing; a
// committed buffer is released at once and frame callbacks are answered when
// the test says so.
#pragma once

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wayland-server.h>

#include "linux/wayland/protocols/blur-server.h"
#include "linux/wayland/protocols/cursor-shape-v1-server.h"
#include "linux/wayland/protocols/ext-background-effect-v1-server.h"
#include "linux/wayland/protocols/fractional-scale-v1-server.h"
#include "linux/wayland/protocols/linux-dmabuf-unstable-v1-server.h"
#include "linux/wayland/protocols/pointer-gestures-unstable-v1-server.h"
#include "linux/wayland/protocols/primary-selection-unstable-v1-server.h"
#include "linux/wayland/protocols/text-input-unstable-v3-server.h"
#include "linux/wayland/protocols/viewporter-server.h"
#include "linux/wayland/protocols/wlr-layer-shell-unstable-v1-server.h"
#include "linux/wayland/protocols/xdg-activation-v1-server.h"
#include "linux/wayland/protocols/xdg-decoration-unstable-v1-server.h"
#include "linux/wayland/protocols/xdg-dialog-v1-server.h"
#include "linux/wayland/protocols/xdg-shell-server.h"
#include "linux/wayland/protocols/xdg-system-bell-v1-server.h"

namespace vorna::testing {

struct AnnouncedGlobal {
    std::string interface;
    std::uint32_t version = 1;
};

// The globals an ordinary desktop compositor offers.
inline std::vector<AnnouncedGlobal> usual_globals() {
    return {{"wl_compositor", 5}, {"wl_shm", 1}, {"xdg_wm_base", 5}, {"wl_seat", 7}, {"wl_output", 4}};
}

class TestCompositor {
public:
    // Listens on `socket_path` and announces `globals` in order.
    TestCompositor(const std::string& socket_path, std::vector<AnnouncedGlobal> globals) {
        display_ = wl_display_create();
        loop_ = wl_display_get_event_loop(display_);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        ::unlink(socket_path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0) {
            wl_display_add_socket_fd(display_, fd);
        } else {
            ::close(fd);
        }
        for (auto& global : globals) {
            announce_on_thread(global);
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wake_source_ = wl_event_loop_add_fd(loop_, wake_, WL_EVENT_READABLE, &TestCompositor::on_wake, this);
        thread_ = std::thread([this] {
            while (!stop_) {
                wl_event_loop_dispatch(loop_, 50);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~TestCompositor() {
        stop_ = true;
        post([] {});
        thread_.join();
        wl_event_source_remove(wake_source_);
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        ::close(wake_);
        for (auto& [line, fd] : fds_) {
            ::close(fd);
        }
    }
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    // Runs `work` on the compositor's thread and waits for it; events it sends go out at once.
    template <class F> auto run(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    // A global announced now (the registry tells bound clients); returns its registry name.
    std::uint32_t announce(AnnouncedGlobal global) {
        return run([&] { return announce_on_thread(global); });
    }
    void withdraw(std::uint32_t name) {
        run([&] {
            if (auto found = globals_.find(name); found != globals_.end()) {
                wl_global_destroy(found->second);
                globals_.erase(found);
            }
        });
    }

    // Every request so far, one line each.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> requests_named(std::string_view prefix) const {
        std::vector<std::string> found;
        for (auto& line : requests()) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Waits (up to five seconds) until `count` requests start with `prefix`; for
    // requests of a client that has just gone, which the compositor reads in its own time.
    bool wait_for_requests(std::string_view prefix, std::size_t count) const {
        for (int tries = 0; tries < 1000; ++tries) {
            if (requests_named(prefix).size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void clear_requests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

    // The live objects of an interface, oldest first (compositor thread only, inside run()).
    std::vector<wl_resource*> objects(const std::string& interface) const {
        std::vector<wl_resource*> found;
        for (auto* resource : resources_) {
            if (interface == wl_resource_get_class(resource)) {
                found.push_back(resource);
            }
        }
        return found;
    }
    wl_resource* last(const std::string& interface) const {
        auto found = objects(interface);
        return found.empty() ? nullptr : found.back();
    }

    // Sends done to every pending frame callback (compositor thread).
    int answer_frame_callbacks() {
        auto callbacks = objects("wl_callback");
        for (auto* callback : callbacks) {
            wl_callback_send_done(callback, 0);
            wl_resource_destroy(callback);
        }
        return static_cast<int>(callbacks.size());
    }

    // An xdg_toplevel configure followed by its xdg_surface configure (compositor thread).
    void configure_toplevel(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> states,
                            std::uint32_t serial) {
        wl_array array;
        wl_array_init(&array);
        for (auto state : states) {
            *static_cast<std::uint32_t*>(wl_array_add(&array, sizeof state)) = state;
        }
        xdg_toplevel_send_configure(last("xdg_toplevel"), width, height, &array);
        wl_array_release(&array);
        xdg_surface_send_configure(last("xdg_surface"), serial);
    }

    // Hands the seat's newest keyboard a keymap file holding `text` (compositor thread).
    void send_keymap(const std::string& text, std::uint32_t format = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        const int fd = ::memfd_create("keymap", MFD_CLOEXEC);
        const auto size = static_cast<std::uint32_t>(text.size() + 1);
        (void)::write(fd, text.c_str(), size);
        wl_keyboard_send_keymap(last("wl_keyboard"), format, fd, size);
        ::close(fd);
    }
    // Keyboard focus on the newest surface, with no keys held (compositor thread).
    void send_keyboard_enter(std::uint32_t serial) {
        wl_array keys;
        wl_array_init(&keys);
        wl_keyboard_send_enter(last("wl_keyboard"), serial, last("wl_surface"), &keys);
        wl_array_release(&keys);
    }

    // Acts as another program that owns the clipboard: a new offer of `data`'s
    // types (in order) becomes the selection of the newest data device. A
    // receive for a type gets its bytes and the end of data; a type without
    // bytes (nullopt) is never answered (compositor thread).
    void offer_selection(std::vector<std::pair<std::string, std::optional<std::string>>> data) {
        offered_.clear();
        wl_data_device_send_selection(last("wl_data_device"), announce_offer(std::move(data)));
    }
    // Acts as another program's data source: a new offer of `data`'s types on
    // the newest data device, answered as offer_selection answers (compositor thread).
    wl_resource* announce_offer(std::vector<std::pair<std::string, std::optional<std::string>>> data) {
        wl_resource* device = last("wl_data_device");
        auto* offer = make_resource(wl_resource_get_client(device), &wl_data_offer_interface,
                                    static_cast<std::uint32_t>(wl_resource_get_version(device)), 0);
        wl_data_device_send_data_offer(device, offer);
        for (auto& [type, bytes] : data) {
            wl_data_offer_send_offer(offer, type.c_str());
            offered_[type] = bytes;
        }
        return offer;
    }
    // Another program drags `data` onto the newest surface at (x, y) (compositor thread).
    wl_resource* drag_enter(std::uint32_t serial, double x, double y,
                            std::vector<std::pair<std::string, std::optional<std::string>>> data) {
        offered_.clear();
        auto* offer = announce_offer(std::move(data));
        wl_data_device_send_enter(last("wl_data_device"), serial, last("wl_surface"), wl_fixed_from_double(x),
                                  wl_fixed_from_double(y), offer);
        return offer;
    }
    // As offer_selection, for the primary selection of the newest primary-selection device.
    void offer_primary_selection(std::vector<std::pair<std::string, std::optional<std::string>>> data) {
        wl_resource* device = last("zwp_primary_selection_device_v1");
        auto* offer = make_resource(wl_resource_get_client(device), &zwp_primary_selection_offer_v1_interface,
                                    static_cast<std::uint32_t>(wl_resource_get_version(device)), 0);
        zwp_primary_selection_device_v1_send_data_offer(device, offer);
        offered_.clear();
        for (auto& [type, bytes] : data) {
            zwp_primary_selection_offer_v1_send_offer(offer, type.c_str());
            offered_[type] = bytes;
        }
        zwp_primary_selection_device_v1_send_selection(device, offer);
    }
    // Descriptors that requests handed over and no offer answered, with their request line.
    std::vector<std::pair<std::string, int>> take_fds() {
        std::lock_guard lock(mutex_);
        return std::exchange(fds_, {});
    }

    // Keeps released buffers for later (the default releases them at each commit).
    bool release_buffers = true;
    // Runs on the compositor's thread after each request is recorded, with its line and the
    // object it made (or null), so a test can answer a request before the client's next sync.
    // Set it before the client connects.
    std::function<void(const std::string& line, wl_resource* made)> on_request;

private:
    static const wl_interface* known_interface(std::string_view name) {
        static const wl_interface* const known[] = {
            &wl_compositor_interface, &wl_shm_interface, &wl_seat_interface, &wl_output_interface,
            &wl_data_device_manager_interface, &xdg_wm_base_interface, &xdg_activation_v1_interface,
            &wp_cursor_shape_manager_v1_interface, &zwp_primary_selection_device_manager_v1_interface,
            &wp_viewporter_interface, &wp_fractional_scale_manager_v1_interface,
            &zxdg_decoration_manager_v1_interface, &zwlr_layer_shell_v1_interface,
            &org_kde_kwin_blur_manager_interface, &ext_background_effect_manager_v1_interface,
            &zwp_text_input_manager_v3_interface, &zwp_pointer_gestures_v1_interface,
            &xdg_wm_dialog_v1_interface, &xdg_system_bell_v1_interface, &wl_subcompositor_interface,
            &zwp_linux_dmabuf_v1_interface};
        for (const auto* interface : known) {
            if (name == interface->name) {
                return interface;
            }
        }
        return nullptr;
    }

    std::uint32_t announce_on_thread(const AnnouncedGlobal& global) {
        const wl_interface* interface = known_interface(global.interface);
        if (interface == nullptr) {
            return 0;
        }
        // The library refuses versions above what it knows; announce such a
        // global through an interface record that claims the higher version.
        const wl_interface* announced = interface;
        if (static_cast<int>(global.version) > interface->version) {
            auto copy = std::make_unique<wl_interface>(*interface);
            copy->version = static_cast<int>(global.version);
            announced = copy.get();
            raised_.push_back(std::move(copy));
        }
        // The library numbers globals 1, 2, 3, ... in creation order.
        const std::uint32_t name = ++global_count_;
        records_.push_back(std::make_unique<GlobalRecord>(GlobalRecord{this, interface, name}));
        auto* made = wl_global_create(display_, announced, static_cast<int>(global.version), records_.back().get(),
                                      &TestCompositor::bind);
        globals_[name] = made;
        return name;
    }

    struct GlobalRecord {
        TestCompositor* self = nullptr;
        const wl_interface* interface = nullptr;
        std::uint32_t name = 0;
    };

    static void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto* record = static_cast<GlobalRecord*>(data);
        {
            std::lock_guard lock(record->self->mutex_);
            record->self->requests_.push_back("wl_registry.bind " + std::to_string(record->name) + " \"" +
                                              record->interface->name + "\" " + std::to_string(version));
        }
        record->self->make_resource(client, record->interface, version, id);
    }

    wl_resource* make_resource(wl_client* client, const wl_interface* interface, std::uint32_t version,
                               std::uint32_t id) {
        const wl_interface* real = known_interface(interface->name);
        if (real == nullptr) {
            real = interface;
        }
        auto* resource = wl_resource_create(client, real, static_cast<int>(std::min<std::uint32_t>(version, real->version)), id);
        wl_resource_set_dispatcher(resource, &TestCompositor::dispatch, nullptr, this, &TestCompositor::on_destroy);
        resources_.push_back(resource);
        return resource;
    }

    static void on_destroy(wl_resource* resource) {
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(resource));
        std::erase(self->resources_, resource);
    }

    static int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message,
                        wl_argument* arguments) {
        auto* resource = static_cast<wl_resource*>(target);
        auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(resource));
        std::string line = std::string(wl_resource_get_class(resource)) + "." + message->name;
        wl_resource* made = nullptr;
        int index = 0;
        std::optional<int> passed_fd;
        for (const char* signature = message->signature; *signature != '\0'; ++signature) {
            const char kind = *signature;
            if ((kind >= '0' && kind <= '9') || kind == '?') {
                continue;
            }
            const wl_argument& argument = arguments[index];
            switch (kind) {
            case 'i': line += " " + std::to_string(argument.i); break;
            case 'u': line += " " + std::to_string(argument.u); break;
            case 'f': line += " " + std::to_string(wl_fixed_to_double(argument.f)); break;
            case 's': line += std::string(" \"") + (argument.s ? argument.s : "") + "\""; break;
            case 'o':
                line += argument.o ? " @" + std::string(wl_resource_get_class(reinterpret_cast<wl_resource*>(argument.o)))
                                   : std::string(" null");
                break;
            case 'n':
                made = self->make_resource(wl_resource_get_client(resource), message->types[index],
                                    static_cast<std::uint32_t>(wl_resource_get_version(resource)), argument.n);
                break;
            case 'h': passed_fd = argument.h; break;
            default: break;
            }
            ++index;
        }
        {
            std::lock_guard lock(self->mutex_);
            self->requests_.push_back(line);
        }
        // Answered only once recorded: a client that has its answer finds the request in the record.
        if (passed_fd) {
            self->take_fd(line, *passed_fd);
        }
        if (self->on_request) {
            self->on_request(line, made);
        }
        const std::string_view name = message->name;
        if (std::string_view(wl_resource_get_class(resource)) == "wl_surface" && name == "commit" &&
            self->release_buffers) {
            for (auto* buffer : self->objects("wl_buffer")) {
                wl_buffer_send_release(buffer);
            }
        }
        if (name == "destroy" || name == "release") {
            wl_resource_destroy(resource);
        }
        (void)opcode;
        return 0;
    }

    void take_fd(const std::string& line, int fd) {
        if (line.starts_with("wl_data_offer.receive") || line.starts_with("zwp_primary_selection_offer_v1.receive")) {
            const auto quoted = line.find('"');
            const std::string type = line.substr(quoted + 1, line.rfind('"') - quoted - 1);
            if (auto found = offered_.find(type); found != offered_.end() && found->second) {
                (void)::write(fd, found->second->data(), found->second->size());
                ::close(fd);
                return;
            }
        }
        std::lock_guard lock(mutex_);
        fds_.emplace_back(line, fd);
    }

    static int on_wake(int fd, std::uint32_t, void* data) {
        std::uint64_t count = 0;
        (void)::read(fd, &count, sizeof count);
        auto* self = static_cast<TestCompositor*>(data);
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(self->mutex_);
            work.swap(self->posted_);
        }
        for (auto& item : work) {
            item();
        }
        wl_display_flush_clients(self->display_);
        return 0;
    }

    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(work));
        }
        std::uint64_t one = 1;
        (void)::write(wake_, &one, sizeof one);
    }

    wl_display* display_ = nullptr;
    wl_event_loop* loop_ = nullptr;
    int wake_ = -1;
    wl_event_source* wake_source_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::string> requests_;
    std::vector<wl_resource*> resources_;
    std::map<std::uint32_t, wl_global*> globals_;
    std::vector<std::unique_ptr<wl_interface>> raised_;
    std::vector<std::unique_ptr<GlobalRecord>> records_;
    std::uint32_t global_count_ = 0;
    std::map<std::string, std::optional<std::string>> offered_;
    std::vector<std::pair<std::string, int>> fds_;
};

} // namespace vorna::testing

#include "linux/wayland/drag.h"

#include <wayland-client.h>

#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/file_url.h"
#include "linux/wayland/client.h"

namespace kelv::linux_platform {
namespace {

const wl_data_source_listener drag_source_listener{
    .target = [](void*, wl_data_source*, const char*) {},
    .send = [](void* data, wl_data_source* source, const char*,
               std::int32_t fd) { listener_client(data)->handle_drag_source_send(source, vorna::base::UniqueFd(fd)); },
    .cancelled = [](void* data,
                    wl_data_source* source) { listener_client(data)->handle_drag_source_event(source, DragSourceEvent::cancelled); },
    .dnd_drop_performed = [](void*, wl_data_source*) {},
    .dnd_finished = [](void* data,
                       wl_data_source* source) { listener_client(data)->handle_drag_source_event(source, DragSourceEvent::finished); },
    .action = [](void* data, wl_data_source* source, std::uint32_t action) {
        listener_client(data)->handle_drag_source_event(source, DragSourceEvent::action, action);
    },
};

} // namespace

kelv::DragOutEnded drag_out_outcome(bool finished, std::uint32_t action) {
    return finished ? kelv::DragOutEnded{.dropped = true, .copied = action == WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY}
                    : kelv::DragOutEnded{};
}

bool WaylandWindow::start_drag_out(std::vector<std::filesystem::path> paths) {
    auto client = state_->client.lock();
    return client && client->start_drag_out(state_, std::move(paths));
}

bool WaylandClient::start_drag_out(const std::shared_ptr<WaylandWindowState>& window,
                                   std::vector<std::filesystem::path> paths) {
    if (window_by_surface(window->surface_id) != window) {
        return false;
    }
    if (globals_.data_device_manager == nullptr || data_.device == nullptr) {
        return false;
    }
    auto transfer = file_uri_list(paths);
    if (transfer.empty()) {
        return false;
    }
    auto* source = wl_data_device_manager_create_data_source(
        reinterpret_cast<wl_data_device_manager*>(globals_.data_device_manager));
    wl_data_source_add_listener(source, &drag_source_listener, this);
    wl_data_source_offer(source, "text/uri-list");
    wl_data_source_set_actions(source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    wl_data_device_start_drag(data_.device, source, window->surface, nullptr, latest_serial(SerialKind::pointer_press));
    // A drag still on record never ended for the compositor; it has no use for its source now.
    if (data_.drag_out) {
        wl_data_source_destroy(data_.drag_out->source);
    }
    data_.drag_out = WaylandDragOut{std::move(transfer), source, window, 0};
    (void)connection_->flush();
    return true;
}

void WaylandClient::handle_drag_source_send(wl_data_source* source, vorna::base::UniqueFd fd) {
    if (!data_.drag_out || data_.drag_out->source != source) {
        return;
    }
    const auto& text = data_.drag_out->transfer;
    auto token = insert_clipboard_write_source(loop_, std::move(fd), std::vector<std::uint8_t>(text.begin(), text.end()));
    if (!token) {
        log(LogLevel::error, wayland_client_log_target, "failed to answer a drop: " + token.error());
    }
}

void WaylandClient::handle_drag_source_event(wl_data_source* source, DragSourceEvent event, std::uint32_t action) {
    const bool ours = data_.drag_out && data_.drag_out->source == source;
    if (event == DragSourceEvent::action) {
        if (ours) {
            data_.drag_out->action = action;
        }
        return;
    }
    if (!ours) {
        wl_data_source_destroy(source);
        return;
    }
    auto ended = *std::exchange(data_.drag_out, std::nullopt);
    wl_data_source_destroy(source);
    if (auto window = ended.window.lock()) {
        window->handle_input(drag_out_outcome(event == DragSourceEvent::finished, ended.action));
    }
}

} // namespace kelv::linux_platform

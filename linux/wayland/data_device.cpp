#include "linux/wayland/data_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <wayland-client.h>

#include "base/utf8.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"
#include "linux/platform/file_url.h"
#include "linux/wayland/client.h"
#include "linux/wayland/connection.h"

namespace kelv::linux_platform {
namespace {

constexpr std::string_view uri_list_type = "text/uri-list";

void destroy(const WaylandOffer& offer) { wl_data_offer_destroy(reinterpret_cast<wl_data_offer*>(offer.offer)); }

const wl_data_offer_listener offer_listener{
    .offer = [](void* data, wl_data_offer* offer,
                const char* type) { listener_client(data)->handle_offer_type(as_proxy(offer), type); },
    .source_actions = [](void*, wl_data_offer*, std::uint32_t) {},
    .action = [](void* data, wl_data_offer* offer,
                 std::uint32_t action) { listener_client(data)->handle_offer_action(as_proxy(offer), action); },
};

const wl_data_device_listener device_listener{
    .data_offer = [](void* data, wl_data_device*, wl_data_offer* offer) {
        wl_data_offer_add_listener(offer, &offer_listener, data);
        listener_client(data)->handle_new_offer(offer);
    },
    .enter = [](void* data, wl_data_device*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                wl_data_offer* offer) { listener_client(data)->handle_drag_enter(serial, surface, point_of(x, y), offer); },
    .leave = [](void* data, wl_data_device*) { listener_client(data)->handle_drag_leave(); },
    .motion = [](void* data, wl_data_device*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { listener_client(data)->handle_drag_motion(point_of(x, y)); },
    .drop = [](void* data, wl_data_device*) { listener_client(data)->handle_drag_drop(); },
    .selection = [](void* data, wl_data_device*,
                    wl_data_offer* offer) { listener_client(data)->handle_selection(offer); },
};

} // namespace

void WaylandClient::create_data_device() {
    if (globals_.data_device_manager != nullptr && seat_ != nullptr) {
        data_.device = wl_data_device_manager_get_data_device(
            reinterpret_cast<wl_data_device_manager*>(globals_.data_device_manager), seat_);
        wl_data_device_add_listener(data_.device, &device_listener, this);
    }
    create_primary_device();
}

void WaylandClient::release_data_device() {
    handle_selection(nullptr);
    for (auto* list : {&data_.offers, &data_.reading}) {
        for (const auto& offer : *list) {
            destroy(offer);
        }
        list->clear();
    }
    if (data_.drag_offer) {
        destroy(*std::exchange(data_.drag_offer, std::nullopt));
    }
    data_.drag_window.reset();
    ++data_.drag_generation;
    if (data_.drag_out) {
        wl_data_source_destroy(std::exchange(data_.drag_out, std::nullopt)->source);
    }
    if (clipboard_.clipboard.own_source != nullptr) {
        wl_data_source_destroy(
            reinterpret_cast<wl_data_source*>(std::exchange(clipboard_.clipboard.own_source, nullptr)));
    }
    if (data_.device != nullptr) {
        wl_data_device_release(std::exchange(data_.device, nullptr));
    }
    release_primary_device();
}

void WaylandClient::handle_new_offer(wl_data_offer* offer) {
    data_.offers.push_back({as_proxy(offer), {}});
    if (data_.offers.size() > announced_offer_limit) {
        destroy(data_.offers.front());
        data_.offers.erase(data_.offers.begin());
    }
}

// The record of an offer, wherever it is kept now.
WaylandOffer* WaylandClient::known_offer(wl_proxy* offer) {
    std::vector<WaylandOffer*> known;
    for (auto* list : {&data_.offers, &data_.reading}) {
        for (auto& each : *list) {
            known.push_back(&each);
        }
    }
    for (auto* single : {&data_.drag_offer, &data_.pending_primary, &clipboard_.clipboard.offer,
                         &clipboard_.primary.offer}) {
        if (*single) {
            known.push_back(&**single);
        }
    }
    auto found = std::ranges::find(known, offer, &WaylandOffer::offer);
    return found == known.end() ? nullptr : *found;
}

void WaylandClient::handle_offer_type(wl_proxy* offer, const char* type) {
    if (auto* known = known_offer(offer)) {
        known->types.emplace_back(type);
    }
}

void WaylandClient::handle_offer_action(wl_proxy* offer, std::uint32_t action) {
    if (auto* known = known_offer(offer)) {
        known->action = action;
    }
}

void WaylandClient::handle_drag_enter(std::uint32_t serial, wl_surface* surface, kelv::Point position,
                                      wl_data_offer* offer) {
    record_serial(SerialKind::data_device, serial);
    if (offer == nullptr) {
        return;
    }
    auto taken = take_offer(data_.offers, as_proxy(offer));
    auto window = surface != nullptr ? window_by_surface(proxy_id(surface)) : nullptr;
    if (!window || !common_) {
        wl_data_offer_destroy(offer);
        return;
    }
    const auto generation = ++data_.drag_generation;
    WaylandOffer reading = taken ? std::move(*taken) : WaylandOffer{as_proxy(offer), {}};
    wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    // The accepted type has to carry the enter's serial; only paths are taken from a drag.
    if (std::ranges::find(reading.types, uri_list_type) != reading.types.end()) {
        wl_data_offer_accept(offer, serial, uri_list_type.data());
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        log(LogLevel::error, wayland_client_log_target, "error reading drag and drop pipe: " + errno_text(errno));
        destroy(reading);
        return;
    }
    vorna::base::UniqueFd read_end(ends[0]);
    wl_data_offer_receive(offer, uri_list_type.data(), ends[1]);
    ::close(ends[1]);
    (void)connection_->flush();
    data_.reading.push_back(std::move(reading));

    // The owner writes the list in its own time: read it on a worker, and act on it back on the main thread.
    auto background = common_->background_executor;
    common_->foreground_executor
        .spawn([background, weak = weak_from_this(), offer, generation, target = std::weak_ptr(window), position,
                read_end = std::move(read_end)]() mutable -> kelv::Task<void> {
            auto reading =
                background.spawn([fd = std::move(read_end)]() mutable { return read_pipe_with_timeout(std::move(fd)); });
            auto read = co_await reading;
            if (auto self = weak.lock()) {
                self->finish_drop_read(offer, generation, std::move(target), position, std::move(read));
            }
        })
        .detach();
}

void WaylandClient::finish_drop_read(wl_data_offer* offer, std::uint64_t generation,
                                     std::weak_ptr<WaylandWindowState> target, kelv::Point position,
                                     std::expected<std::vector<std::uint8_t>, std::string> read) {
    // Gone from the list: the device was released meanwhile, and the offer with it.
    auto reading = take_offer(data_.reading, as_proxy(offer));
    if (!reading) {
        return;
    }
    std::string text;
    if (read) {
        text.assign(read->begin(), read->end());
        if (!vorna::base::is_valid_utf8(text)) {
            read = std::unexpected("invalid utf-8 sequence");
        }
    }
    if (!read) {
        log(LogLevel::error, wayland_client_log_target, "error reading drag and drop pipe: " + read.error());
        destroy(*reading);
        return;
    }
    auto paths = paths_from_uri_list(text, wayland_client_log_target);
    auto window = target.lock();
    if (paths.empty() || data_.drag_generation != generation || !window) {
        destroy(*reading);
        return;
    }
    if (data_.drag_offer) {
        destroy(*data_.drag_offer);
    }
    data_.drag_offer = std::move(*reading);
    data_.drag_window = window;
    data_.drag_position = position;
    window->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Entered{position, std::move(paths)}});
}

void WaylandClient::handle_drag_motion(kelv::Point position) {
    // Before the paths are known there is nothing to drag over.
    if (auto window = data_.drag_window.lock()) {
        data_.drag_position = position;
        window->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Pending{position}});
    }
}

void WaylandClient::handle_drag_leave() {
    ++data_.drag_generation;
    auto window = std::exchange(data_.drag_window, {}).lock();
    if (data_.drag_offer) {
        destroy(*std::exchange(data_.drag_offer, std::nullopt));
        if (window) {
            window->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Exited{}});
        }
    }
}

void WaylandClient::handle_drag_drop() {
    ++data_.drag_generation;
    auto window = std::exchange(data_.drag_window, {}).lock();
    if (!data_.drag_offer) {
        return;
    }
    auto offer = *std::exchange(data_.drag_offer, std::nullopt);
    // Finishing a drop that settled on no action is a protocol error that ends the connection.
    const bool copied = offer.action == WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;
    if (copied) {
        wl_data_offer_finish(reinterpret_cast<wl_data_offer*>(offer.offer));
    }
    destroy(offer);
    (void)connection_->flush();
    if (window) {
        window->handle_input(copied ? kelv::FileDropEvent{kelv::FileDropEvent::Submitted{data_.drag_position}}
                                    : kelv::FileDropEvent{kelv::FileDropEvent::Exited{}});
    }
}

} // namespace kelv::linux_platform

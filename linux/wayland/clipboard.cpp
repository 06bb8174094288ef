#include "linux/wayland/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <wayland-client.h>

#include "base/utf8.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/pipe_read.h"
#include "linux/wayland/client.h"

namespace kelv::linux_platform {
namespace {

constexpr std::string_view clipboard_log_target = "kelv_linux::linux::wayland::clipboard";

WaylandClient* clipboard_client(void* data) { return static_cast<WaylandClient*>(data); }

const wl_data_offer_listener offer_listener{
    .offer = [](void* data, wl_data_offer* offer,
                const char* type) { clipboard_client(data)->handle_offer_type(offer, type); },
    .source_actions = [](void*, wl_data_offer*, std::uint32_t) {},
    .action = [](void*, wl_data_offer*, std::uint32_t) {},
};

const wl_data_device_listener device_listener{
    .data_offer = [](void* data, wl_data_device*, wl_data_offer* offer) {
        wl_data_offer_add_listener(offer, &offer_listener, data);
        clipboard_client(data)->handle_new_offer(offer);
    },
    // Drops are not taken yet: the offer of a drag goes when the drag leaves or drops.
    .enter = [](void* data, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                wl_data_offer* offer) { clipboard_client(data)->handle_drag_offer(offer); },
    .leave = [](void* data, wl_data_device*) { clipboard_client(data)->handle_drag_offer(nullptr); },
    .motion = [](void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    .drop = [](void* data, wl_data_device*) { clipboard_client(data)->handle_drag_offer(nullptr); },
    .selection = [](void* data, wl_data_device*,
                    wl_data_offer* offer) { clipboard_client(data)->handle_selection(offer); },
};

const wl_data_source_listener source_listener{
    .target = [](void*, wl_data_source*, const char*) {},
    .send = [](void* data, wl_data_source*, const char* type,
               std::int32_t fd) { clipboard_client(data)->handle_source_send(type, vorna::base::UniqueFd(fd)); },
    .cancelled = [](void* data, wl_data_source* source) { clipboard_client(data)->handle_source_cancelled(source); },
    .dnd_drop_performed = [](void*, wl_data_source*) {},
    .dnd_finished = [](void*, wl_data_source*) {},
    .action = [](void*, wl_data_source*, std::uint32_t) {},
};

std::string crlf_to_lf(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            continue;
        }
        out += text[at];
    }
    return out;
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string>
read_pipe_within(vorna::base::UniqueFd fd, std::chrono::steady_clock::time_point deadline, std::size_t cap) {
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) < 0) {
        return std::unexpected(errno_text(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> buffer;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::unexpected("no end of data within " + duration_text(clipboard_read_limit));
        }
        pollfd ready{.fd = fd.get(), .events = POLLIN, .revents = 0};
        const int count = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (count < 0 && errno != EINTR) {
            return std::unexpected(errno_text(errno));
        }
        if (count <= 0) {
            continue;
        }
        const auto got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return std::unexpected(errno_text(errno));
        }
        if (bytes.size() + static_cast<std::size_t>(got) > cap) {
            return std::unexpected("more than " + std::to_string(cap >> 20) + " MiB of data");
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
}

std::vector<std::string> own_offered_types(const std::string& own_marker) {
    return {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", own_marker};
}

std::span<const OfferedImageType> readable_image_types() {
    static constexpr OfferedImageType types[] = {
        {"image/png", kelv::ImageFormat::png},   {"image/jpeg", kelv::ImageFormat::jpeg},
        {"image/webp", kelv::ImageFormat::webp}, {"image/gif", kelv::ImageFormat::gif},
        {"image/svg+xml", kelv::ImageFormat::svg}, {"image/bmp", kelv::ImageFormat::bmp},
        {"image/tiff", kelv::ImageFormat::tiff}, {"image/ico", kelv::ImageFormat::ico},
        {"image/x-portable-anymap", kelv::ImageFormat::pnm},
    };
    return types;
}

void WaylandClient::create_data_device() {
    if (globals_.data_device_manager == nullptr || seat_ == nullptr) {
        return;
    }
    data_device_ = wl_data_device_manager_get_data_device(
        reinterpret_cast<wl_data_device_manager*>(globals_.data_device_manager), seat_);
    wl_data_device_add_listener(data_device_, &device_listener, this);
}

void WaylandClient::release_data_device() {
    if (clipboard_.selection) {
        wl_data_offer_destroy(clipboard_.selection->offer);
        clipboard_.selection.reset();
    }
    for (auto& [offer, types] : clipboard_.announced) {
        wl_data_offer_destroy(offer);
    }
    clipboard_.announced.clear();
    if (clipboard_.own_source != nullptr) {
        wl_data_source_destroy(std::exchange(clipboard_.own_source, nullptr));
    }
    if (data_device_ != nullptr) {
        wl_data_device_release(data_device_);
        data_device_ = nullptr;
    }
}

void WaylandClient::handle_new_offer(wl_data_offer* offer) { clipboard_.announced[offer] = {}; }

void WaylandClient::handle_offer_type(wl_data_offer* offer, const char* type) {
    if (auto found = clipboard_.announced.find(offer); found != clipboard_.announced.end()) {
        found->second.emplace_back(type);
    } else if (clipboard_.selection && clipboard_.selection->offer == offer) {
        clipboard_.selection->types.emplace_back(type);
    }
}

void WaylandClient::handle_drag_offer(wl_data_offer* offer) {
    if (drag_offer_ != nullptr && drag_offer_ != offer) {
        clipboard_.announced.erase(drag_offer_);
        wl_data_offer_destroy(drag_offer_);
    }
    drag_offer_ = offer;
}

void WaylandClient::handle_selection(wl_data_offer* offer) {
    if (clipboard_.selection) {
        wl_data_offer_destroy(clipboard_.selection->offer);
        clipboard_.selection.reset();
    }
    clipboard_.cached_read.reset();
    if (offer == nullptr) {
        return;
    }
    auto found = clipboard_.announced.find(offer);
    WaylandOffer selection{offer, {}};
    if (found != clipboard_.announced.end()) {
        selection.types = std::move(found->second);
        clipboard_.announced.erase(found);
    }
    clipboard_.selection = std::move(selection);
}

std::optional<std::vector<std::uint8_t>> WaylandClient::read_offer(const WaylandOffer& offer, const std::string& type,
                                                                   std::chrono::steady_clock::time_point deadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        log(LogLevel::error, clipboard_log_target, "error reading clipboard pipe: " + errno_text(errno));
        return std::nullopt;
    }
    vorna::base::UniqueFd read_end(ends[0]);
    wl_data_offer_receive(offer.offer, type.c_str(), ends[1]);
    ::close(ends[1]);
    (void)connection_->flush();
    auto bytes = read_pipe_within(std::move(read_end), deadline, clipboard_read_cap);
    if (!bytes) {
        log(LogLevel::error, clipboard_log_target, "error reading clipboard pipe: " + bytes.error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<kelv::ClipboardItem> WaylandClient::read_from_clipboard() {
    if (clipboard_.cached_read) {
        return clipboard_.cached_read;
    }
    if (!clipboard_.selection) {
        return std::nullopt;
    }
    const auto& offer = *clipboard_.selection;
    const auto offers = [&](std::string_view type) { return std::ranges::find(offer.types, type) != offer.types.end(); };
    if (offers(clipboard_.own_type)) {
        return clipboard_.own_contents;
    }
    // One deadline for the whole read, however many types it tries.
    const auto deadline = std::chrono::steady_clock::now() + clipboard_read_limit;
    for (const auto& type : offer.types) {
        if (type != "UTF8_STRING" && type != "text/plain;charset=utf-8") {
            continue;
        }
        if (auto bytes = read_offer(offer, type, deadline)) {
            std::string text(bytes->begin(), bytes->end());
            if (vorna::base::is_valid_utf8(text)) {
                clipboard_.cached_read = kelv::ClipboardItem::text(crlf_to_lf(std::move(text)));
                return clipboard_.cached_read;
            }
            log(LogLevel::error, clipboard_log_target,
                "Failed to convert clipboard content to UTF-8: invalid utf-8 sequence");
        }
        break;
    }
    for (const auto& image : readable_image_types()) {
        if (!offers(image.mime)) {
            continue;
        }
        // A read that ran out of time fails once, not once more per type left.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        if (auto bytes = read_offer(offer, image.mime, deadline)) {
            const auto id = kelv::image_id(*bytes);
            clipboard_.cached_read = kelv::ClipboardItem{{kelv::ClipboardImage{image.format, std::move(*bytes), id}}};
            return clipboard_.cached_read;
        }
    }
    return std::nullopt;
}

void WaylandClient::write_to_clipboard(kelv::ClipboardItem item) {
    if (data_device_ == nullptr) {
        return;
    }
    if (!keyboard_focus_ && !pointer_focus_) {
        return;
    }
    clipboard_.own_contents = std::move(item);
    const auto press = last_press_;
    if (!press) {
        log(LogLevel::warn, wayland_client_log_target,
            "Skipping Wayland clipboard ownership request because no keyboard or pointer press serial has been "
            "received");
        return;
    }
    auto* source = wl_data_device_manager_create_data_source(
        reinterpret_cast<wl_data_device_manager*>(globals_.data_device_manager));
    wl_data_source_add_listener(source, &source_listener, this);
    for (const auto& type : own_offered_types(clipboard_.own_type)) {
        wl_data_source_offer(source, type.c_str());
    }
    wl_data_device_set_selection(data_device_, source, press->serial);
    // The compositor cancels the source this one replaces; until then it may still ask the old one.
    clipboard_.own_source = source;
    (void)connection_->flush();
}

void WaylandClient::handle_source_cancelled(wl_data_source* source) {
    if (clipboard_.own_source == source) {
        clipboard_.own_source = nullptr;
    }
    wl_data_source_destroy(source);
}

void WaylandClient::handle_source_send(const char* type, vorna::base::UniqueFd fd) {
    // Only what we offered is answered; asked for anything else (a picture), the reader gets nothing.
    const auto offered = own_offered_types(clipboard_.own_type);
    if (std::ranges::find(offered, std::string_view(type)) == offered.end() || !clipboard_.own_contents) {
        return;
    }
    auto text = clipboard_.own_contents->text();
    if (!text) {
        return;
    }
    auto token = insert_clipboard_write_source(loop_, std::move(fd), std::vector<std::uint8_t>(text->begin(), text->end()));
    if (!token) {
        log(LogLevel::error, wayland_client_log_target, "failed to answer a paste: " + token.error());
    }
}

} // namespace kelv::linux_platform

#include "linux/wayland/clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <wayland-client.h>

#include "base/utf8.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/pipe_read.h"
#include "linux/wayland/client.h"
#include "linux/wayland/protocols/primary-selection-unstable-v1-client.h"

namespace kelv::linux_platform {
namespace {

constexpr std::string_view clipboard_log_target = "kelv_linux::linux::wayland::clipboard";
constexpr std::string_view text_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};


const wl_data_source_listener clipboard_source_listener{
    .target = [](void*, wl_data_source*, const char*) {},
    .send = [](void* data, wl_data_source*, const char* type,
               std::int32_t fd) { listener_client(data)->handle_source_send(false, type, vorna::base::UniqueFd(fd)); },
    .cancelled = [](void* data,
                    wl_data_source* source) { listener_client(data)->handle_source_cancelled(false, as_proxy(source)); },
    .dnd_drop_performed = [](void*, wl_data_source*) {},
    .dnd_finished = [](void*, wl_data_source*) {},
    .action = [](void*, wl_data_source*, std::uint32_t) {},
};

const zwp_primary_selection_source_v1_listener primary_source_listener{
    .send = [](void* data, zwp_primary_selection_source_v1*, const char* type,
               std::int32_t fd) { listener_client(data)->handle_source_send(true, type, vorna::base::UniqueFd(fd)); },
    .cancelled = [](void* data, zwp_primary_selection_source_v1* source) {
        listener_client(data)->handle_source_cancelled(true, as_proxy(source));
    },
};

const zwp_primary_selection_offer_v1_listener primary_offer_listener{
    .offer = [](void* data, zwp_primary_selection_offer_v1* offer,
                const char* type) { listener_client(data)->handle_offer_type(as_proxy(offer), type); },
};

const zwp_primary_selection_device_v1_listener primary_device_listener{
    .data_offer = [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        zwp_primary_selection_offer_v1_add_listener(offer, &primary_offer_listener, data);
        listener_client(data)->handle_primary_offer(as_proxy(offer));
    },
    .selection = [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        listener_client(data)->handle_primary_selection(as_proxy(offer));
    },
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

const kelv::ClipboardImage* first_image(const kelv::ClipboardItem& item) {
    for (const auto& entry : item.entries) {
        if (const auto* image = std::get_if<kelv::ClipboardImage>(&entry)) {
            return image;
        }
    }
    return nullptr;
}

const char* image_mime(kelv::ImageFormat format) {
    for (const auto& type : readable_image_types()) {
        if (type.format == format) {
            return type.mime;
        }
    }
    return nullptr;
}

void destroy_offer(wl_proxy* offer, bool primary) {
    if (primary) {
        zwp_primary_selection_offer_v1_destroy(reinterpret_cast<zwp_primary_selection_offer_v1*>(offer));
    } else {
        wl_data_offer_destroy(reinterpret_cast<wl_data_offer*>(offer));
    }
}

void destroy_source(wl_proxy* source, bool primary) {
    if (primary) {
        zwp_primary_selection_source_v1_destroy(reinterpret_cast<zwp_primary_selection_source_v1*>(source));
    } else {
        wl_data_source_destroy(reinterpret_cast<wl_data_source*>(source));
    }
}

// A new selection offer replaces the old one, which is no longer anyone's.
void replace_offer(WaylandSelection& selection, std::optional<WaylandOffer> offer, bool primary) {
    if (selection.offer && (!offer || offer->offer != selection.offer->offer)) {
        destroy_offer(selection.offer->offer, primary);
    }
    selection.offer = std::move(offer);
    selection.cached_read.reset();
}

} // namespace

std::vector<std::string> own_offered_types(const kelv::ClipboardItem& item, const std::string& own_marker) {
    std::vector<std::string> types;
    if (item.text()) {
        types.assign(std::begin(text_types), std::end(text_types));
    } else if (const auto* image = first_image(item); image != nullptr && image_mime(image->format) != nullptr) {
        types.emplace_back(image_mime(image->format));
    }
    types.push_back(own_marker);
    return types;
}

std::optional<std::vector<std::uint8_t>> own_bytes_for_type(const kelv::ClipboardItem& item, std::string_view type) {
    if (auto text = item.text(); text && std::ranges::find(text_types, type) != std::end(text_types)) {
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    if (const auto* image = first_image(item); image != nullptr && !item.text()) {
        if (const char* mime = image_mime(image->format); mime != nullptr && type == mime) {
            return image->bytes;
        }
    }
    return std::nullopt;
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

std::optional<WaylandOffer> take_offer(std::vector<WaylandOffer>& list, wl_proxy* offer) {
    auto found = std::ranges::find(list, offer, &WaylandOffer::offer);
    if (found == list.end()) {
        return std::nullopt;
    }
    auto taken = std::move(*found);
    list.erase(found);
    return taken;
}

void WaylandClient::handle_selection(wl_data_offer* offer) {
    std::optional<WaylandOffer> taken;
    if (offer != nullptr) {
        taken = take_offer(data_.offers, as_proxy(offer));
        if (!taken && clipboard_.clipboard.offer && clipboard_.clipboard.offer->offer == as_proxy(offer)) {
            taken = clipboard_.clipboard.offer;
        }
    }
    replace_offer(clipboard_.clipboard, std::move(taken), false);
    clipboard_.clipboard_announced = true;
    if (clipboard_.clipboard_changed) clipboard_.clipboard_changed();
}

std::optional<std::vector<std::string>> WaylandClient::clipboard_types() const {
    if (clipboard_.clipboard.offer) return clipboard_.clipboard.offer->types;
    if (!clipboard_.clipboard_announced) return std::nullopt;
    return std::vector<std::string>{};
}

void WaylandClient::on_clipboard_changed(std::function<void()> changed) {
    clipboard_.clipboard_changed = std::move(changed);
}

void WaylandClient::handle_primary_offer(wl_proxy* offer) {
    if (data_.pending_primary) {
        destroy_offer(data_.pending_primary->offer, true);
    }
    data_.pending_primary = WaylandOffer{offer, {}};
}

void WaylandClient::handle_primary_selection(wl_proxy* offer) {
    std::optional<WaylandOffer> taken;
    if (offer != nullptr && data_.pending_primary && data_.pending_primary->offer == offer) {
        taken = std::exchange(data_.pending_primary, std::nullopt);
    } else if (offer != nullptr && clipboard_.primary.offer && clipboard_.primary.offer->offer == offer) {
        taken = clipboard_.primary.offer;
    }
    replace_offer(clipboard_.primary, std::move(taken), true);
}

std::optional<std::vector<std::uint8_t>> WaylandClient::read_offer(const WaylandOffer& offer, bool primary,
                                                                   const std::string& type,
                                                                   const PipeReadLimits& limits) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        log(LogLevel::error, clipboard_log_target, "error reading clipboard pipe: " + errno_text(errno));
        return std::nullopt;
    }
    vorna::base::UniqueFd read_end(ends[0]);
    if (primary) {
        zwp_primary_selection_offer_v1_receive(reinterpret_cast<zwp_primary_selection_offer_v1*>(offer.offer),
                                               type.c_str(), ends[1]);
    } else {
        wl_data_offer_receive(reinterpret_cast<wl_data_offer*>(offer.offer), type.c_str(), ends[1]);
    }
    ::close(ends[1]);
    (void)connection_->flush();
    auto bytes = read_pipe_with_timeout(std::move(read_end), limits);
    if (!bytes) {
        log(LogLevel::error, clipboard_log_target, "error reading clipboard pipe: " + bytes.error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<kelv::ClipboardItem> WaylandClient::read_selection(WaylandSelection& selection, bool primary) {
    if (selection.cached_read) {
        return selection.cached_read;
    }
    if (!selection.offer) {
        return std::nullopt;
    }
    const auto& offer = *selection.offer;
    const auto offers = [&](std::string_view type) { return std::ranges::find(offer.types, type) != offer.types.end(); };
    if (offers(clipboard_.own_type)) {
        return selection.own_contents;
    }
    // One deadline for the whole read, however many types it tries.
    const auto limits = PipeReadLimits::from_now();
    for (const auto& type : offer.types) {
        if (type != "UTF8_STRING" && type != "text/plain;charset=utf-8") {
            continue;
        }
        if (auto bytes = read_offer(offer, primary, type, limits)) {
            std::string text(bytes->begin(), bytes->end());
            if (vorna::base::is_valid_utf8(text)) {
                selection.cached_read = kelv::ClipboardItem::text(crlf_to_lf(std::move(text)));
                return selection.cached_read;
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
        if (std::chrono::steady_clock::now() >= limits.deadline) {
            return std::nullopt;
        }
        if (auto bytes = read_offer(offer, primary, image.mime, limits)) {
            const auto id = kelv::image_id(*bytes);
            selection.cached_read = kelv::ClipboardItem{{kelv::ClipboardImage{image.format, std::move(*bytes), id}}};
            return selection.cached_read;
        }
    }
    return std::nullopt;
}

std::optional<kelv::ClipboardItem> WaylandClient::read_from_clipboard() {
    return read_selection(clipboard_.clipboard, false);
}

std::optional<kelv::ClipboardItem> WaylandClient::read_from_primary() { return read_selection(clipboard_.primary, true); }

void WaylandClient::write_selection(WaylandSelection& selection, bool primary, kelv::ClipboardItem item) {
    if (primary ? data_.primary_device == nullptr : data_.device == nullptr) {
        return;
    }
    if (!keyboard_focus_ && !pointer_focus_) {
        return;
    }
    selection.own_contents = std::move(item);
    const auto press = last_press_;
    if (!press) {
        log(LogLevel::warn, wayland_client_log_target,
            primary ? "Skipping Wayland primary selection ownership request because no keyboard or pointer press "
                      "serial has been received"
                    : "Skipping Wayland clipboard ownership request because no keyboard or pointer press serial has "
                      "been received");
        return;
    }
    const auto types = own_offered_types(*selection.own_contents, clipboard_.own_type);
    wl_proxy* source = nullptr;
    if (primary) {
        auto* made = zwp_primary_selection_device_manager_v1_create_source(
            reinterpret_cast<zwp_primary_selection_device_manager_v1*>(globals_.primary_selection_manager));
        zwp_primary_selection_source_v1_add_listener(made, &primary_source_listener, this);
        for (const auto& type : types) {
            zwp_primary_selection_source_v1_offer(made, type.c_str());
        }
        zwp_primary_selection_device_v1_set_selection(data_.primary_device, made, press->serial);
        source = as_proxy(made);
    } else {
        auto* made = wl_data_device_manager_create_data_source(
            reinterpret_cast<wl_data_device_manager*>(globals_.data_device_manager));
        wl_data_source_add_listener(made, &clipboard_source_listener, this);
        for (const auto& type : types) {
            wl_data_source_offer(made, type.c_str());
        }
        wl_data_device_set_selection(data_.device, made, press->serial);
        source = as_proxy(made);
    }
    // The compositor cancels the source this one replaces; until then it may still ask the old one.
    selection.own_source = source;
    (void)connection_->flush();
}

void WaylandClient::write_to_clipboard(kelv::ClipboardItem item) { write_selection(clipboard_.clipboard, false, std::move(item)); }

void WaylandClient::write_to_primary(kelv::ClipboardItem item) { write_selection(clipboard_.primary, true, std::move(item)); }

void WaylandClient::handle_source_cancelled(bool primary, wl_proxy* source) {
    auto& selection = primary ? clipboard_.primary : clipboard_.clipboard;
    if (selection.own_source == source) {
        selection.own_source = nullptr;
    }
    destroy_source(source, primary);
}

void WaylandClient::handle_source_send(bool primary, const char* type, vorna::base::UniqueFd fd) {
    const auto& selection = primary ? clipboard_.primary : clipboard_.clipboard;
    // Only what we offered is answered; asked for anything else, the reader gets nothing.
    auto bytes = selection.own_contents ? own_bytes_for_type(*selection.own_contents, type) : std::nullopt;
    if (!bytes) {
        return;
    }
    auto token = insert_clipboard_write_source(loop_, std::move(fd), std::move(*bytes));
    if (!token) {
        log(LogLevel::error, wayland_client_log_target, "failed to answer a paste: " + token.error());
    }
}

void WaylandClient::create_primary_device() {
    if (globals_.primary_selection_manager == nullptr || seat_ == nullptr) {
        return;
    }
    data_.primary_device = zwp_primary_selection_device_manager_v1_get_device(
        reinterpret_cast<zwp_primary_selection_device_manager_v1*>(globals_.primary_selection_manager), seat_);
    zwp_primary_selection_device_v1_add_listener(data_.primary_device, &primary_device_listener, this);
}

void WaylandClient::release_primary_device() {
    if (data_.pending_primary) {
        destroy_offer(data_.pending_primary->offer, true);
        data_.pending_primary.reset();
    }
    replace_offer(clipboard_.primary, std::nullopt, true);
    if (clipboard_.primary.own_source != nullptr) {
        destroy_source(std::exchange(clipboard_.primary.own_source, nullptr), true);
    }
    if (data_.primary_device != nullptr) {
        zwp_primary_selection_device_v1_destroy(std::exchange(data_.primary_device, nullptr));
    }
}

} // namespace kelv::linux_platform

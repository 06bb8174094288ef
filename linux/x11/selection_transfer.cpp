#include "linux/x11/selection_transfer.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "base/utf8.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;

ClipboardError not_available() { return {ClipboardError::Kind::NotAvailable, {}}; }

ClipboardError connection_error(xcb_connection_t* connection) {
    return ClipboardError::from(describe_x11_connection_error(xcb_connection_has_error(connection)));
}

// Reads and deletes a property, at most `cap` bytes of it; nullopt (logged)
// when it holds more.
std::expected<std::optional<SelectionData>, ClipboardError> take_property(xcb_connection_t* connection,
                                                                          xcb_window_t window, xcb_atom_t property,
                                                                          std::size_t cap) {
    const auto units = static_cast<std::uint32_t>(cap / 4 + 1);
    xcb_generic_error_t* error = nullptr;
    XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), &error));
    if (error != nullptr) {
        XcbOwned<xcb_generic_error_t> owned(error);
        return std::unexpected(ClipboardError::other(fmt::format("X11 error {}", describe_x11_error(*owned))));
    }
    if (!reply) {
        return std::unexpected(connection_error(connection));
    }
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    if (reply->bytes_after > 0 || length > cap) {
        log(LogLevel::warn, x11_clipboard_log_target,
            fmt::format("The clipboard data is larger than {} MiB; the read stops.", clipboard_read_cap >> 20));
        return std::optional<SelectionData>{};
    }
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    return std::optional(SelectionData{std::vector<std::uint8_t>(value, value + length), reply->type});
}

// Waits until the connection has something to read or `until` comes.
void wait_readable(xcb_connection_t* connection, Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 1, 50)));
}

} // namespace

std::expected<std::optional<SelectionData>, ClipboardError>
SelectionReceiver::take_answer(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    auto whole = take_property(connection, window, property, clipboard_read_cap);
    if (!whole) {
        return std::unexpected(whole.error());
    }
    if (!*whole) {
        return std::unexpected(not_available());
    }
    if ((*whole)->type != incr_) {
        return std::move(*whole);
    }
    // Deleting the INCR property told the owner to start sending chunks.
    log(LogLevel::trace, x11_clipboard_log_target, "Receiving INCR segments");
    incremental_ = true;
    return std::optional<SelectionData>{};
}

std::expected<std::optional<SelectionData>, ClipboardError>
SelectionReceiver::take_chunk(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    auto chunk = take_property(connection, window, property, clipboard_read_cap - received_.bytes.size());
    if (!chunk) {
        return std::unexpected(chunk.error());
    }
    if (!*chunk) {
        return std::unexpected(not_available());
    }
    if ((*chunk)->bytes.empty()) {
        incremental_ = false;
        return std::optional(std::move(received_));
    }
    received_.type = (*chunk)->type;
    received_.bytes.insert(received_.bytes.end(), (*chunk)->bytes.begin(), (*chunk)->bytes.end());
    return std::optional<SelectionData>{};
}

std::expected<ClipboardAtoms, ClipboardError> ClipboardAtoms::intern(xcb_connection_t* connection) {
    std::array<xcb_intern_atom_cookie_t, clipboard_atom_names.size()> cookies{};
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(clipboard_atom_names[i].size()),
                                     clipboard_atom_names[i].data());
    }
    std::array<xcb_atom_t, clipboard_atom_names.size()> values{};
    std::optional<ClipboardError> failure;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        auto reply = x11_reply(connection, cookies[i], xcb_intern_atom_reply, "InternAtom failed");
        if (!reply) {
            failure = failure.value_or(ClipboardError::from(reply.error()));
            continue; // every reply is still taken, so none stays queued
        }
        values[i] = (*reply)->atom;
    }
    if (failure) {
        return std::unexpected(*failure);
    }
    ClipboardAtoms atoms;
    std::memcpy(&atoms, values.data(), sizeof(atoms));
    return atoms;
}

xcb_atom_t ClipboardAtoms::selection(std::size_t index) const {
    return std::array{CLIPBOARD, PRIMARY, SECONDARY}.at(index);
}

xcb_atom_t ClipboardAtoms::format_atom(ReadFormat format) const {
    const std::array<xcb_atom_t, read_format_count> atoms{
        ImagePng,    ImageJpeg,     ImageWebp,     ImageGif, ImageSvg, ImageBmp,  ImageTiff, ImageIco,
        ImagePnm,    UTF8_STRING,   TextPlainUtf8, TextPlainUTF8,      STRING,    TEXT,      TextPlain};
    return atoms[static_cast<std::size_t>(format)];
}

std::optional<ReadFormat> ClipboardAtoms::read_format(xcb_atom_t atom) const {
    for (std::size_t i = 0; i < read_format_count; ++i) {
        const auto format = static_cast<ReadFormat>(i);
        if (atom != XCB_ATOM_NONE && format_atom(format) == atom) {
            return format;
        }
    }
    return std::nullopt;
}

std::expected<ClipboardConnection, ClipboardError> open_clipboard_connection(const std::string& display) {
    int screen_number = 0;
    auto connection = adopt_xcb_connection(xcb_connect(display.c_str(), &screen_number));
    if (int code = xcb_connection_has_error(connection.get()); code != 0) {
        return std::unexpected(ClipboardError::from(describe_x11_connection_error(code)));
    }
    const xcb_screen_t* screen = screen_at(connection.get(), screen_number);
    if (screen == nullptr) {
        return std::unexpected(ClipboardError::other("no screen found"));
    }
    const xcb_window_t window = xcb_generate_id(connection.get());
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_COPY_FROM_PARENT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    if (auto flushed = x11_flush(connection.get()); !flushed) {
        return std::unexpected(ClipboardError::from(flushed.error()));
    }
    return ClipboardConnection{std::move(connection), screen->root, window};
}

std::expected<SelectionData, ClipboardError> convert_selection(const ClipboardConnection& reader,
                                                               const ClipboardAtoms& atoms, xcb_atom_t selection,
                                                               xcb_atom_t target, Clock::time_point deadline,
                                                               std::chrono::milliseconds chunk_gap) {
    xcb_connection_t* c = reader.get();
    xcb_delete_property(c, reader.window, atoms.transfer);
    xcb_convert_selection(c, reader.window, selection, target, atoms.transfer, XCB_CURRENT_TIME);
    // The round trip makes sure the server has taken both requests.
    if (auto focus = x11_reply(c, xcb_get_input_focus(c), xcb_get_input_focus_reply, "GetInputFocus failed"); !focus) {
        return std::unexpected(ClipboardError::from(focus.error()));
    }
    log(LogLevel::trace, x11_clipboard_log_target, "Finished `convert_selection`");

    SelectionReceiver receiver(atoms.INCR, target);
    auto due = deadline;
    while (true) {
        if (Clock::now() >= due) {
            log(LogLevel::info, x11_clipboard_log_target, "Time-out hit while reading the clipboard.");
            return std::unexpected(not_available());
        }
        XcbOwned<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            if (xcb_connection_has_error(c) != 0) {
                return std::unexpected(connection_error(c));
            }
            wait_readable(c, due);
            continue;
        }
        switch (event->response_type & 0x7f) {
        case 0:
            return std::unexpected(ClipboardError::other(
                fmt::format("X11 error {}", describe_x11_error(*reinterpret_cast<xcb_generic_error_t*>(event.get())))));
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            log(LogLevel::trace, x11_clipboard_log_target, "Read SelectionNotify");
            if (notify.property == XCB_ATOM_NONE || notify.target != target) {
                return std::unexpected(not_available());
            }
            if (notify.selection != atoms.CLIPBOARD && notify.selection != atoms.PRIMARY &&
                notify.selection != atoms.SECONDARY) {
                log(LogLevel::info, x11_clipboard_log_target,
                    "Received a SelectionNotify for a selection other than CLIPBOARD, PRIMARY or SECONDARY. This "
                    "is unexpected.");
                break;
            }
            if (receiver.awaits_chunks()) {
                log(LogLevel::warn, x11_clipboard_log_target,
                    "Received a SelectionNotify while already expecting INCR segments.");
                break;
            }
            auto answer = receiver.take_answer(c, notify.requestor, notify.property);
            if (!answer) {
                return std::unexpected(answer.error());
            }
            if (*answer) {
                return std::move(**answer);
            }
            due = std::min(Clock::now() + chunk_gap, deadline);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (!receiver.awaits_chunks() || change.atom != atoms.transfer || change.state != XCB_PROPERTY_NEW_VALUE ||
                change.window != reader.window) {
                break;
            }
            auto chunk = receiver.take_chunk(c, change.window, change.atom);
            if (!chunk) {
                return std::unexpected(chunk.error());
            }
            if (*chunk) {
                return std::move(**chunk);
            }
            due = std::min(Clock::now() + chunk_gap, deadline);
            break;
        }
        default:
            log(LogLevel::trace, x11_clipboard_log_target,
                fmt::format("An unexpected event arrived while reading the clipboard: {}", event->response_type));
            break;
        }
    }
}

std::optional<ReadFormat> pick_read_format(const ClipboardAtoms& atoms, std::span<const xcb_atom_t> targets) {
    for (std::size_t i = 0; i < read_format_count; ++i) {
        const auto format = static_cast<ReadFormat>(i);
        if (std::find(targets.begin(), targets.end(), atoms.format_atom(format)) != targets.end()) {
            return format;
        }
    }
    return std::nullopt;
}

std::string atom_name_for_log(xcb_connection_t* connection, xcb_atom_t atom) {
    thread_local std::unordered_map<xcb_atom_t, std::string> names;
    if (auto known = names.find(atom); known != names.end()) {
        return known->second;
    }
    std::string name = "FAILED-TO-GET-THE-ATOM-NAME";
    if (auto reply = x11_reply(connection, xcb_get_atom_name(connection, atom), xcb_get_atom_name_reply, "")) {
        std::string bytes(xcb_get_atom_name_name(reply->get()),
                          static_cast<std::size_t>(xcb_get_atom_name_name_length(reply->get())));
        if (vorna::base::is_valid_utf8(bytes)) {
            name = std::move(bytes);
        }
        names.emplace(atom, name);
    }
    return name;
}

} // namespace kelv::linux_platform

#include "linux/x11/drag_source.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/platform/file_url.h"
#include "linux/x11/client.h"
#include "linux/x11/connection.h"
#include "linux/x11/xdnd.h"

namespace kelv::linux_platform {
namespace {

using Kind = XdndSourceMessage::Kind;

XdndSourceMessage leave(xcb_window_t target) { return {Kind::Leave, target, 0, {}}; }

void forget_target(XdndDrag& drag) {
    drag.target = 0;
    drag.acceptance = XdndAcceptance::none;
    drag.waiting_for_status = false;
    drag.pending_position.reset();
}

bool usable(const std::optional<XdndTargetWindow>& found) { return found && found->version >= 3; }

} // namespace

XdndStep drag_position_step(XdndDrag& drag, std::optional<XdndTargetWindow> found, XdndPosition position) {
    XdndStep step;
    if (drag.phase != XdndPhase::Dragging) {
        return step;
    }
    if (usable(found)) {
        const std::uint32_t version = std::min<std::uint32_t>(found->version, 5);
        if (drag.target == found->window) {
            if (drag.waiting_for_status) {
                // One position at a time: the latest waits for the target's status.
                drag.pending_position = position;
                return step;
            }
        } else {
            if (drag.target != 0) {
                step.messages.push_back(leave(drag.target));
            }
            forget_target(drag);
            drag.target = found->window;
            drag.acceptance = XdndAcceptance::refused;
            step.messages.push_back({Kind::Enter, found->window, version, {}});
        }
        drag.waiting_for_status = true;
        step.messages.push_back({Kind::Position, found->window, 0, position});
    } else if (drag.target != 0) {
        step.messages.push_back(leave(drag.target));
        forget_target(drag);
    }
    return step;
}

XdndStep drag_source_next_event(XdndDrag& drag, std::uint32_t time) {
    if (drag.acceptance == XdndAcceptance::accepted) {
        drag.phase = XdndPhase::DropSent;
        return {{{Kind::Drop, drag.target, 0, {0, 0, time}}}, false};
    }
    const xcb_window_t target = drag.target;
    forget_target(drag);
    return {{leave(target)}, true};
}

XdndStep drag_release_step(XdndDrag& drag, std::optional<XdndTargetWindow> found, std::uint32_t time) {
    drag.pending_position.reset();
    if (drag.target == 0) {
        return {{}, true};
    }
    if (!usable(found) || found->window != drag.target) {
        const xcb_window_t target = drag.target;
        forget_target(drag);
        return {{leave(target)}, true};
    }
    if (drag.waiting_for_status) {
        drag.phase = XdndPhase::DropPending;
        drag.release_time = time;
        return {{}, false};
    }
    return drag_source_next_event(drag, time);
}

XdndStep drag_status_step(XdndDrag& drag, const std::array<std::uint32_t, 5>& data, xcb_atom_t copy_action) {
    if (data[0] != drag.target || !drag.waiting_for_status) {
        return {};
    }
    drag.acceptance =
        (data[1] & 1) != 0 && data[4] == copy_action ? XdndAcceptance::accepted : XdndAcceptance::refused;
    drag.waiting_for_status = false;
    switch (drag.phase) {
    case XdndPhase::Dragging:
        if (auto pending = std::exchange(drag.pending_position, std::nullopt)) {
            drag.waiting_for_status = true;
            return {{{Kind::Position, drag.target, 0, *pending}}, false};
        }
        return {};
    case XdndPhase::DropPending: return drag_source_next_event(drag, drag.release_time);
    case XdndPhase::DropSent: return {};
    }
    return {};
}

XdndStep drag_timeout_step(XdndDrag& drag) {
    switch (drag.phase) {
    case XdndPhase::DropPending: {
        XdndStep step{{}, true};
        if (drag.target != 0) {
            step.messages.push_back(leave(drag.target));
        }
        forget_target(drag);
        return step;
    }
    case XdndPhase::DropSent: return {{}, true};
    case XdndPhase::Dragging: return {};
    }
    return {};
}

std::optional<XdndTargetWindow> find_xdnd_target(xcb_connection_t* connection, xcb_atom_t xdnd_aware,
                                                 xcb_window_t root) {
    xcb_window_t current = root;
    for (int level = 0; level < 16; ++level) {
        auto pointer = x11_reply(connection, xcb_query_pointer(connection, current), xcb_query_pointer_reply,
                                 "Failed to query pointer for XDND target");
        if (!pointer) {
            log(LogLevel::error, xdnd_source_log_target, pointer.error().chain());
            return std::nullopt;
        }
        const xcb_window_t child = (*pointer)->child;
        if (child == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        auto aware = x11_reply(connection,
                               xcb_get_property(connection, 0, child, xdnd_aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                               xcb_get_property_reply, "Failed to read XdndAware");
        if (!aware) {
            log(LogLevel::error, xdnd_source_log_target, aware.error().chain());
        } else if ((*aware)->format == 32 && xcb_get_property_value_length(aware->get()) >= 4) {
            std::uint32_t version = 0;
            std::memcpy(&version, xcb_get_property_value(aware->get()), 4);
            return XdndTargetWindow{child, version};
        }
        current = child;
    }
    return std::nullopt;
}

void send_xdnd_messages(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t source,
                        const std::vector<XdndSourceMessage>& messages) {
    for (const auto& message : messages) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = message.target;
        std::array<std::uint32_t, 5> data{source, 0, 0, 0, 0};
        switch (message.kind) {
        case Kind::Enter:
            event.type = atoms.XdndEnter;
            data[1] = message.version << 24;
            data[2] = atoms.TextUriList;
            break;
        case Kind::Position:
            event.type = atoms.XdndPosition;
            data[2] = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(message.position.x)) << 16) |
                      static_cast<std::uint16_t>(message.position.y);
            data[3] = message.position.time;
            data[4] = atoms.XdndActionCopy;
            break;
        case Kind::Leave: event.type = atoms.XdndLeave; break;
        case Kind::Drop:
            event.type = atoms.XdndDrop;
            data[2] = message.position.time;
            break;
        }
        std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
        auto sent = check_x11_request(connection,
                                      xcb_send_event_checked(connection, 0, message.target, XCB_EVENT_MASK_NO_EVENT,
                                                             reinterpret_cast<const char*>(&event)),
                                      "Failed to send XDND source message");
        if (!sent) {
            log(LogLevel::error, xdnd_source_log_target, sent.error().chain());
        }
    }
    (void)x11_flush(connection);
}

// The client's side: the drag lives in the client and every step is sent from here.

xcb_window_t X11Client::root_window() const {
    const xcb_screen_t* screen = screen_at(connection_.get(), screen_index_);
    return screen != nullptr ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool X11Client::start_xdnd_drag(xcb_window_t source, const std::vector<std::filesystem::path>& paths) {
    std::string uri_list = file_uri_list(paths);
    auto window_state = window(source);
    if (uri_list.empty() || !window_state) {
        return false;
    }
    xcb_connection_t* c = connection_.get();
    auto pointer = x11_reply(c, xcb_query_pointer(c, root_window()), xcb_query_pointer_reply,
                             "Failed to query pointer for XDND drag");
    if (!pointer) {
        log(LogLevel::error, xdnd_source_log_target, pointer.error().chain());
        return false;
    }
    if (((*pointer)->mask & XCB_KEY_BUT_MASK_BUTTON_1) == 0) {
        return false; // the button is no longer held
    }
    if (auto owned = check_x11_request(
            c, xcb_set_selection_owner_checked(c, source, atoms_.XdndSelection, last_input_time_), "Failed to own XdndSelection");
        !owned) {
        log(LogLevel::error, xdnd_source_log_target, owned.error().chain());
        return false;
    }
    auto owner = x11_reply(c, xcb_get_selection_owner(c, atoms_.XdndSelection), xcb_get_selection_owner_reply,
                           "Failed to read XdndSelection owner");
    if (!owner) {
        log(LogLevel::error, xdnd_source_log_target, owner.error().chain());
        return false;
    }
    if ((*owner)->owner != source) {
        return false;
    }
    drag_ = XdndDrag{.uri_list = std::move(uri_list),
                     .drag_id = ++drag_counter_,
                     .source_window = source,
                     .start_time = last_input_time_,
                     .window = std::move(window_state)};
    update_drag_position((*pointer)->root_x, (*pointer)->root_y, last_input_time_);
    return true;
}

void X11Client::update_drag_position(std::int16_t x, std::int16_t y, std::uint32_t time) {
    if (!drag_) {
        return;
    }
    auto found = find_xdnd_target(connection_.get(), atoms_.XdndAware, root_window());
    auto step = drag_position_step(*drag_, found, {x, y, time});
    send_xdnd_messages(connection_.get(), atoms_, drag_->source_window, step.messages);
}

void X11Client::handle_drag_release(std::uint32_t time) {
    if (!drag_ || drag_->phase != XdndPhase::Dragging) {
        return;
    }
    auto found = find_xdnd_target(connection_.get(), atoms_.XdndAware, root_window());
    apply_drag_step(drag_release_step(*drag_, found, time));
}

bool X11Client::handle_xdnd_source_message(const xcb_client_message_event_t& event) {
    const bool status = event.type == atoms_.XdndStatus;
    if (!status && event.type != atoms_.XdndFinished) {
        return false;
    }
    if (!drag_ || event.window != drag_->source_window || event.format != 32) {
        return true;
    }
    std::array<std::uint32_t, 5> data{};
    std::memcpy(data.data(), event.data.data32, sizeof(data));
    if (status) {
        apply_drag_step(drag_status_step(*drag_, data, atoms_.XdndActionCopy));
    } else {
        // Version 5 says whether the target took the drop and with which action.
        const kelv::DragOutEnded outcome{.dropped = (data[1] & 1) != 0, .copied = data[2] == atoms_.XdndActionCopy};
        apply_drag_step({{}, data[0] == drag_->target && drag_->phase == XdndPhase::DropSent}, outcome);
    }
    return true;
}

void X11Client::apply_drag_step(XdndStep step, kelv::DragOutEnded outcome) {
    if (!drag_) {
        return;
    }
    send_xdnd_messages(connection_.get(), atoms_, drag_->source_window, step.messages);
    if (step.finished) {
        // XdndSelection keeps its owner; nothing is sent to release it.
        const xcb_window_t source = drag_->source_window;
        drag_.reset();
        deliver(source, outcome.dropped ? outcome : kelv::DragOutEnded{});
        return;
    }
    if (drag_->phase != XdndPhase::Dragging && answer_timer_mark_ != drag_->drag_id) {
        answer_timer_mark_ = drag_->drag_id;
        std::weak_ptr<X11Client> weak = weak_from_this();
        auto token = loop_.insert_timer(std::chrono::steady_clock::now() + xdnd_answer_limit,
                                        [weak, id = drag_->drag_id](Instant) {
                                            on_xdnd_answer_timeout(weak, id);
                                            return TimeoutAction::drop();
                                        });
        if (!token) {
            log(LogLevel::error, xdnd_source_log_target,
                fmt::format("Failed to start the XDND answer timer: {}", token.error()));
        }
    }
}

void X11Client::on_xdnd_answer_timeout(const std::weak_ptr<X11Client>& weak, std::uint64_t drag_id) {
    auto client = weak.lock();
    if (!client || !client->drag_ || client->drag_->drag_id != drag_id) {
        return;
    }
    log(LogLevel::warn, xdnd_source_log_target, "XDND target did not answer; ending the drag");
    client->apply_drag_step(drag_timeout_step(*client->drag_));
}

void X11Client::answer_xdnd_selection_request(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = connection_.get();
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    // A requestor of the target's own X client only, and not one from before the drag began.
    const std::uint32_t resource_base_mask = ~xcb_get_setup(c)->resource_id_mask;
    bool allowed = drag_ && request.owner == drag_->source_window && drag_->target != 0 &&
                   (request.requestor & resource_base_mask) == (drag_->target & resource_base_mask) &&
                   (request.time == XCB_CURRENT_TIME ||
                    static_cast<std::int32_t>(request.time - drag_->start_time) >= 0);
    if (allowed && request.target == atoms_.TextUriList) {
        auto written = check_x11_request(
            c,
            xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.TextUriList, 8,
                                        static_cast<std::uint32_t>(drag_->uri_list.size()), drag_->uri_list.data()),
            "Failed to write XDND uri list");
        if (!written) {
            log(LogLevel::error, xdnd_source_log_target, written.error().chain());
            allowed = false;
        }
    } else if (allowed && request.target == atoms_.TARGETS) {
        const std::array<xcb_atom_t, 2> targets{atoms_.TARGETS, atoms_.TextUriList};
        auto written = check_x11_request(
            c,
            xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        targets.data()),
            "Failed to write XDND targets");
        if (!written) {
            log(LogLevel::error, xdnd_source_log_target, written.error().chain());
            allowed = false;
        }
    } else {
        allowed = false;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = allowed ? property : xcb_atom_t{XCB_ATOM_NONE};
    auto sent = check_x11_request(c,
                                  xcb_send_event_checked(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                                                         reinterpret_cast<const char*>(&notify)),
                                  "Failed to answer XDND selection request");
    if (!sent) {
        log(LogLevel::error, xdnd_source_log_target, sent.error().chain());
    }
    (void)x11_flush(c);
}

} // namespace kelv::linux_platform

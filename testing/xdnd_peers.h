// Other programs' ends of XDND for tests, each on a connection of its own:
// a drag source that drops files into a window, and a drop target window
// that takes files dragged out of one.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorna::testing {

// A drag source of our own on a second connection, speaking XDND the way
// other programs do: it owns XdndSelection and answers the drop target's
// request for text/uri-list, whole or in INCR chunks that the test can hold back.
class XdndTestSource {
public:
    XdndTestSource(const std::string& display, std::string uri_list) : uri_list_(std::move(uri_list)) {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        for (auto name : {"XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection",
                          "XdndActionCopy", "text/uri-list", "XdndLeave", "INCR"}) {
            auto* reply = xcb_intern_atom_reply(
                c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
            atoms_[name] = reply->atom;
            std::free(reply);
        }
        xcb_set_selection_owner(c_, window_, atoms_["XdndSelection"], XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    ~XdndTestSource() { xcb_disconnect(c_); }

    void send(xcb_window_t target, const char* type, std::array<std::uint32_t, 4> rest) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = atoms_[type];
        message.data.data32[0] = window_;
        std::copy(rest.begin(), rest.end(), &message.data.data32[1]);
        xcb_send_event(c_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }
    void enter(xcb_window_t target) { send(target, "XdndEnter", {5u << 24, atoms_["text/uri-list"], 0, 0}); }
    void position(xcb_window_t target, int root_x, int root_y) {
        send(target, "XdndPosition", {0, static_cast<std::uint32_t>(root_x << 16 | root_y), 0, atoms_["XdndActionCopy"]});
    }
    void drop(xcb_window_t target) { send(target, "XdndDrop", {0, 0, 0, 0}); }
    void leave(xcb_window_t target) { send(target, "XdndLeave", {0, 0, 0, 0}); }
    // Returns once the server has carried out everything sent so far, so
    // that what another connection does next reaches the target after it.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    // The source's window goes away, as when its program quits.
    void vanish() {
        xcb_destroy_window(c_, window_);
        sync();
    }
    // From now on the list goes out in INCR chunks of `size` bytes, each once
    // the target took the one before, while `chunks_allowed` lets more out.
    void serve_in_chunks(std::size_t size) { chunk_size_ = size; }

    // Answers what came in; gives the statuses (accept bit, action) and whether the drop finished.
    void pump() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                if (chunk_size_ == 0) {
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        request->target, 8, static_cast<std::uint32_t>(uri_list_.size()),
                                        uri_list_.data());
                } else {
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c_, request->requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<std::uint32_t>(uri_list_.size());
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        atoms_["INCR"], 32, 1, &size);
                    transfer_ = Transfer{request->requestor, request->property, request->target, 0};
                }
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = request->property;
                notify.time = request->time;
                xcb_send_event(c_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
                xcb_flush(c_);
                ++data_requests;
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == atoms_["XdndStatus"]) {
                    statuses.push_back({message->data.data32[1] & 1, message->data.data32[4]});
                } else if (message->type == atoms_["XdndFinished"]) {
                    finished = true;
                    finished_accepted = (message->data.data32[1] & 1) != 0;
                }
            } else if (type == XCB_PROPERTY_NOTIFY && transfer_) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                chunk_wanted = chunk_wanted || (change->window == transfer_->requestor &&
                                                change->atom == transfer_->property &&
                                                change->state == XCB_PROPERTY_DELETE);
            }
            std::free(event);
        }
        if (transfer_ && chunk_wanted && chunks_written < chunks_allowed) {
            const std::size_t length = std::min(chunk_size_, uri_list_.size() - transfer_->offset);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, transfer_->requestor, transfer_->property, transfer_->type,
                                8, static_cast<std::uint32_t>(length), uri_list_.data() + transfer_->offset);
            xcb_flush(c_);
            transfer_->offset += length;
            ++chunks_written;
            chunk_wanted = false;
            if (length == 0) {
                transfer_.reset(); // the empty chunk ends the list
            }
        }
    }
    xcb_atom_t atom(const char* name) { return atoms_[name]; }

    int data_requests = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> statuses;
    bool finished = false;
    bool finished_accepted = false;
    // INCR chunks written so far (the closing empty one counts), how many may
    // be, and whether the target took the last one and waits for the next.
    std::size_t chunks_written = 0;
    std::size_t chunks_allowed = std::numeric_limits<std::size_t>::max();
    bool chunk_wanted = false;

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::size_t offset;
    };
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    std::string uri_list_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::size_t chunk_size_ = 0;
    std::optional<Transfer> transfer_;
};

// A top-level window that speaks XDND version 5 and accepts text/uri-list
// with the copy action: it asks the source for the list at the drop and
// answers XdndFinished once it has it.
class XdndTestTarget {
public:
    XdndTestTarget(const std::string& display, std::int16_t x, std::int16_t y, std::uint16_t width,
                   std::uint16_t height) {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        for (auto name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                          "XdndSelection", "XdndActionCopy", "text/uri-list", "XdndLeave", "DROPPED"}) {
            auto* reply = xcb_intern_atom_reply(
                c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
            atoms_[name] = reply->atom;
            std::free(reply);
        }
        const std::uint32_t version = 5;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atoms_["XdndAware"], XCB_ATOM_ATOM, 32, 1, &version);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~XdndTestTarget() { xcb_disconnect(c_); }
    XdndTestTarget(const XdndTestTarget&) = delete;
    XdndTestTarget& operator=(const XdndTestTarget&) = delete;

    xcb_window_t window() const { return window_; }

    // Answers what came in; `uri_list` holds the list once the drop is read.
    void pump() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                source_ = message->data.data32[0];
                if (message->type == atoms_["XdndEnter"]) {
                    ++enters;
                } else if (message->type == atoms_["XdndPosition"]) {
                    send(atoms_["XdndStatus"], {window_, 1, 0, 0, atoms_["XdndActionCopy"]});
                    ++accepts;
                } else if (message->type == atoms_["XdndDrop"]) {
                    xcb_convert_selection(c_, window_, atoms_["XdndSelection"], atoms_["text/uri-list"],
                                          atoms_["DROPPED"], message->data.data32[2]);
                    xcb_flush(c_);
                }
            } else if (type == XCB_SELECTION_NOTIFY) {
                auto* reply = xcb_get_property_reply(
                    c_, xcb_get_property(c_, 1, window_, atoms_["DROPPED"], XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                    nullptr);
                if (reply != nullptr) {
                    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
                    uri_list.assign(data, data + xcb_get_property_value_length(reply));
                    std::free(reply);
                }
                send(atoms_["XdndFinished"], {window_, 1, atoms_["XdndActionCopy"], 0, 0});
            }
            std::free(event);
        }
    }

    // Counted as they come, for a test that pumps on a thread of its own.
    std::atomic<int> enters = 0;
    std::atomic<int> accepts = 0; // positions answered with "the drop is taken"
    std::string uri_list;

private:
    void send(xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = source_;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(c_, 0, source_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_window_t source_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
};

} // namespace vorna::testing

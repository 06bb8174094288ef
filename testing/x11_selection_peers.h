// Other X clients for the clipboard tests, written by hand so that they can
// misbehave on purpose: a selection owner (whole answers, INCR in timed
// chunks, endless INCR, or no answer at all) and a clipboard manager that
// takes the data over at SAVE_TARGETS and then serves it itself.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "linux/x11/selection_transfer.h"

namespace vorna::testing {

using kelv::linux_platform::ClipboardAtoms;
using kelv::linux_platform::ClipboardConnection;

// A text's bytes, as a selection owner serves them.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A connection with a window and a thread that hands it every event until stopped.
class X11PeerClient {
public:
    explicit X11PeerClient(const std::string& display) : display_(display) {
        auto opened = kelv::linux_platform::open_clipboard_connection(display);
        if (!opened) {
            ADD_FAILURE() << opened.error().text();
            return;
        }
        peer_ = std::move(*opened);
        atoms_ = *ClipboardAtoms::intern(peer_.get());
    }
    virtual ~X11PeerClient() { stop(); }
    X11PeerClient(const X11PeerClient&) = delete;
    X11PeerClient& operator=(const X11PeerClient&) = delete;

    xcb_atom_t atom(std::string_view name) {
        auto* reply = xcb_intern_atom_reply(
            c(), xcb_intern_atom(c(), 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return atom;
    }
    // Returns once the server has made us the owner, so that a request from
    // another connection cannot reach the previous owner.
    void own(xcb_atom_t selection) {
        xcb_set_selection_owner(c(), peer_.window, selection, XCB_CURRENT_TIME);
        std::free(xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), selection), nullptr));
    }

protected:
    xcb_connection_t* c() const { return peer_.get(); }
    void start() {
        thread_ = std::thread([this] {
            while (!stopping_) {
                while (auto* event = xcb_poll_for_event(c())) {
                    handle(*event);
                    std::free(event);
                }
                pollfd fd{xcb_get_file_descriptor(c()), POLLIN, 0};
                ::poll(&fd, 1, 20);
            }
        });
    }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    virtual void handle(const xcb_generic_event_t& event) = 0;

    void answer(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c());
    }
    void write(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
               const void* data, std::size_t bytes) {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, property, type, format,
                            static_cast<std::uint32_t>(bytes / (format / 8)), data);
    }

    std::string display_;
    ClipboardConnection peer_;
    ClipboardAtoms atoms_{};

private:
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
};

// Owns a selection and answers with the formats it was given, in the way the test asks.
class TestSelectionOwner : public X11PeerClient {
public:
    struct Script {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> formats; // offered in this order
        bool answers = true;                        // false: requests are never answered
        std::optional<std::size_t> incr_chunk;      // send data in INCR chunks of this size
        std::chrono::milliseconds chunk_gap{0};     // pause before each chunk
        bool endless = false;                       // INCR chunks that never end
    };

    TestSelectionOwner(const std::string& display, std::string_view selection, Script script)
        : X11PeerClient(display), script_(std::move(script)) {
        for (const auto& [name, bytes] : script_.formats) {
            targets_.push_back(atom(name));
        }
        own(atom(selection));
        start();
    }
    ~TestSelectionOwner() override { stop(); }
    // Bytes handed out in INCR chunks so far.
    std::size_t sent() const { return sent_; }
    // Requests for the data of a format (TARGETS aside) so far.
    std::size_t data_requests() const { return data_requests_; }

private:
    void handle(const xcb_generic_event_t& event) override {
        const auto type = event.response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
            if (!script_.answers) {
                return;
            }
            if (request.target == atoms_.TARGETS) {
                std::vector<xcb_atom_t> offered{atoms_.TARGETS};
                offered.insert(offered.end(), targets_.begin(), targets_.end());
                write(request.requestor, request.property, XCB_ATOM_ATOM, 32, offered.data(), offered.size() * 4);
                answer(request, request.property);
                return;
            }
            for (std::size_t i = 0; i < targets_.size(); ++i) {
                if (targets_[i] != request.target) {
                    continue;
                }
                ++data_requests_;
                const auto& bytes = script_.formats[i].second;
                if (!script_.incr_chunk) {
                    write(request.requestor, request.property, request.target, 8, bytes.data(), bytes.size());
                } else {
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c(), request.requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = static_cast<std::uint32_t>(bytes.size());
                    write(request.requestor, request.property, atoms_.INCR, 32, &size, 4);
                    transfer_ = Transfer{request.requestor, request.property, request.target, &bytes, 0};
                }
                answer(request, request.property);
                return;
            }
            answer(request, XCB_ATOM_NONE);
        } else if (type == XCB_PROPERTY_NOTIFY && transfer_) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (change.window != transfer_->requestor || change.atom != transfer_->property ||
                change.state != XCB_PROPERTY_DELETE) {
                return;
            }
            std::this_thread::sleep_for(script_.chunk_gap);
            const auto& bytes = *transfer_->bytes;
            const std::size_t offset = script_.endless ? 0 : transfer_->offset;
            const std::size_t length = std::min(*script_.incr_chunk, bytes.size() - offset);
            write(transfer_->requestor, transfer_->property, transfer_->type, 8, bytes.data() + offset, length);
            xcb_flush(c());
            transfer_->offset += length;
            sent_ += length;
            if (length == 0) {
                transfer_.reset();
            }
        }
    }

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        const std::vector<std::uint8_t>* bytes;
        std::size_t offset;
    };
    Script script_;
    std::vector<xcb_atom_t> targets_;
    std::optional<Transfer> transfer_;
    std::atomic<std::size_t> sent_ = 0;
    std::atomic<std::size_t> data_requests_ = 0;
};

// Owns CLIPBOARD_MANAGER. At SAVE_TARGETS it reads CLIPBOARD's TARGETS and
// text, answers the requestor, takes CLIPBOARD and serves the saved text.
class TestClipboardManager : public X11PeerClient {
public:
    explicit TestClipboardManager(const std::string& display) : X11PeerClient(display) {
        own(atoms_.CLIPBOARD_MANAGER);
        start();
    }
    ~TestClipboardManager() override { stop(); }
    std::optional<std::string> saved() const {
        std::lock_guard lock(lock_);
        return saved_;
    }
    std::vector<xcb_atom_t> offered() const {
        std::lock_guard lock(lock_);
        return offered_;
    }

private:
    void handle(const xcb_generic_event_t& event) override {
        if ((event.response_type & 0x7f) != XCB_SELECTION_REQUEST) {
            return;
        }
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        if (request.selection == atoms_.CLIPBOARD_MANAGER && request.target == atoms_.SAVE_TARGETS) {
            save(request);
            return;
        }
        std::lock_guard lock(lock_);
        if (request.selection == atoms_.CLIPBOARD && request.target == atoms_.UTF8_STRING && saved_) {
            write(request.requestor, request.property, atoms_.UTF8_STRING, 8, saved_->data(), saved_->size());
            answer(request, request.property);
        } else if (request.selection == atoms_.CLIPBOARD && request.target == atoms_.TARGETS && saved_) {
            const std::array<xcb_atom_t, 2> targets{atoms_.TARGETS, atoms_.UTF8_STRING};
            write(request.requestor, request.property, XCB_ATOM_ATOM, 32, targets.data(), 8);
            answer(request, request.property);
        } else {
            answer(request, XCB_ATOM_NONE);
        }
    }

    void save(const xcb_selection_request_event_t& request) {
        using namespace kelv::linux_platform;
        auto reader = open_clipboard_connection(display_);
        if (!reader) {
            answer(request, XCB_ATOM_NONE);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        auto targets = convert_selection(*reader, atoms_, atoms_.CLIPBOARD, atoms_.TARGETS, deadline);
        auto text = convert_selection(*reader, atoms_, atoms_.CLIPBOARD, atoms_.UTF8_STRING, deadline);
        {
            std::lock_guard lock(lock_);
            if (targets) {
                offered_ = parse_targets(targets->bytes);
            }
            if (text) {
                saved_ = std::string(text->bytes.begin(), text->bytes.end());
            }
        }
        own(atoms_.CLIPBOARD);
        answer(request, text ? request.property : xcb_atom_t{XCB_ATOM_NONE});
    }

    mutable std::mutex lock_;
    std::optional<std::string> saved_;
    std::vector<xcb_atom_t> offered_;
};

} // namespace vorna::testing

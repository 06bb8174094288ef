#include "linux/x11/clipboard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <xcb/xfixes.h>

#include "base/thread_name.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {

using Clock = std::chrono::steady_clock;

struct StoredFormat {
    xcb_atom_t format = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

struct SelectionSlot {
    std::shared_mutex lock;
    std::optional<std::vector<StoredFormat>> data;
};

enum class HandoverState : std::uint8_t { idle, in_progress, finished };

struct X11ClipboardContext {
    ClipboardConnection server;
    std::string display;
    ClipboardAtoms atoms{};
    // CLIPBOARD, PRIMARY, SECONDARY; nothing writes SECONDARY, it is only answered.
    std::array<SelectionSlot, 3> slots;
    std::mutex handover_lock;
    std::condition_variable handover_changed;
    HandoverState handover = HandoverState::idle;
    std::atomic<bool> server_stopped = false;
    std::size_t handles = 0; // under live_lock
    // What the clipboard's owner offers, as its answer to TARGETS names it,
    // kept by the server thread as owners change (XFixes tells it); none
    // while unknown: without XFixes, or while the owner has not answered.
    std::mutex offered_lock;
    std::optional<std::vector<std::string>> offered;
    std::function<void()> offered_changed;
    std::uint8_t xfixes_first_event = 0; // 0: the server has no XFixes
};

namespace {

// The live context and its server thread; a handle count of its own decides
// when the last handle goes, whatever the server thread holds.
struct LiveClipboard {
    std::shared_ptr<X11ClipboardContext> context;
    std::thread server;
};
std::mutex live_lock;
LiveClipboard live;

std::mutex handover_threads_lock;
std::vector<std::thread> handover_threads;

// An item larger than one request is sent in chunks of this size at most.
constexpr std::size_t incr_chunk_limit = std::size_t{1} << 20;
// An incremental transfer whose reader stays silent this long is dropped.
constexpr std::chrono::seconds incr_abandoned_after{10};

std::expected<bool, ClipboardError> owns_selection(const X11ClipboardContext& context, std::size_t index) {
    xcb_connection_t* c = context.server.get();
    auto reply = x11_reply(c, xcb_get_selection_owner(c, context.atoms.selection(index)),
                           xcb_get_selection_owner_reply, "GetSelectionOwner failed");
    if (!reply) {
        return std::unexpected(ClipboardError::from(reply.error()));
    }
    return (*reply)->owner == context.server.window;
}

std::optional<std::size_t> slot_index(const ClipboardAtoms& atoms, xcb_atom_t selection) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (atoms.selection(i) == selection) {
            return i;
        }
    }
    return std::nullopt;
}

// One answer sent in chunks, waiting for the reader to delete each.
struct IncrTransfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    xcb_atom_t type = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::size_t offset = 0;
    Clock::time_point last_step;
};

class SelectionServer {
public:
    explicit SelectionServer(std::shared_ptr<X11ClipboardContext> context)
        : context_(std::move(context)), c_(context_->server.get()), atoms_(context_->atoms) {
        // ChangeProperty's header is at most 28 bytes (with BIG-REQUESTS).
        const std::size_t max_request = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
        single_limit_ = max_request > 64 ? max_request - 32 : 0;
        chunk_size_ = std::clamp<std::size_t>(single_limit_, 1, incr_chunk_limit);
    }

    void run();

private:
    std::expected<void, kelv::Error> answer_request(const xcb_selection_request_event_t& request);
    // The property written, or None when nothing is served for the target.
    xcb_atom_t write_answer(const xcb_selection_request_event_t& request, SelectionSlot& slot, xcb_atom_t property);
    void send_next_chunk(const xcb_property_notify_event_t& change);
    void note_manager_progress(bool read_data, bool answered);
    // The clipboard changed hands: its types are asked of the new owner.
    void ask_offered(xcb_window_t owner, xcb_timestamp_t time);
    void take_offered(const xcb_selection_notify_event_t& notify);
    void set_offered(std::optional<std::vector<std::string>> types);

    std::shared_ptr<X11ClipboardContext> context_;
    xcb_connection_t* c_;
    const ClipboardAtoms& atoms_;
    std::size_t single_limit_ = 0;
    std::size_t chunk_size_ = 1;
    std::vector<IncrTransfer> transfers_;
    bool manager_read_data_ = false;
    bool manager_answered_ = false;
    std::optional<xcb_timestamp_t> offered_asked_at_; // the owner change whose TARGETS are awaited
};

// What we answer TARGETS with while the clipboard holds our text.
const std::vector<std::string>& own_offered_types() {
    static const std::vector<std::string> types{"TARGETS", "SAVE_TARGETS", "UTF8_STRING", "text/plain;charset=utf-8",
                                                "text/plain;charset=UTF-8"};
    return types;
}

void SelectionServer::set_offered(std::optional<std::vector<std::string>> types) {
    std::function<void()> changed;
    {
        std::lock_guard lock(context_->offered_lock);
        if (context_->offered == types) return;
        context_->offered = std::move(types);
        changed = context_->offered_changed;
    }
    if (changed) changed();
}

void SelectionServer::ask_offered(xcb_window_t owner, xcb_timestamp_t time) {
    offered_asked_at_.reset();
    if (owner == XCB_NONE) return set_offered(std::vector<std::string>{});
    if (owner == context_->server.window) return set_offered(own_offered_types());
    set_offered(std::nullopt);
    offered_asked_at_ = time;
    xcb_convert_selection(c_, context_->server.window, atoms_.CLIPBOARD, atoms_.TARGETS, atoms_.offered, time);
    (void)x11_flush(c_);
}

void SelectionServer::take_offered(const xcb_selection_notify_event_t& notify) {
    // An answer for an owner the clipboard has left since says nothing now.
    if (!offered_asked_at_ || notify.time != *offered_asked_at_) return;
    offered_asked_at_.reset();
    if (notify.property == XCB_ATOM_NONE) return; // the owner lists nothing: still unknown
    auto reply = x11_reply(c_, xcb_get_property(c_, 1, context_->server.window, atoms_.offered, atoms_.ATOM, 0, 1024),
                           xcb_get_property_reply, "GetProperty failed");
    if (!reply || (*reply)->format != 32) return;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply->get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply->get())) / sizeof(xcb_atom_t);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::size_t i = 0; i < count; ++i) cookies.push_back(xcb_get_atom_name(c_, atoms[i]));
    std::vector<std::string> types;
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        auto name = x11_reply(c_, cookie, xcb_get_atom_name_reply, "GetAtomName failed");
        if (!name) continue; // every reply is still taken
        types.emplace_back(xcb_get_atom_name_name(name->get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(name->get())));
    }
    set_offered(std::move(types));
}

void SelectionServer::note_manager_progress(bool read_data, bool answered) {
    std::lock_guard lock(context_->handover_lock);
    if (context_->handover != HandoverState::in_progress) {
        return;
    }
    if (read_data) {
        log(LogLevel::trace, x11_clipboard_log_target, "The contents were written to the clipboard manager.");
        manager_read_data_ = true;
    }
    if (answered) {
        log(LogLevel::trace, x11_clipboard_log_target,
            "The clipboard manager indicated that it's done requesting the contents from us.");
        manager_answered_ = true;
    }
    if (manager_read_data_ && manager_answered_) {
        log(LogLevel::trace, x11_clipboard_log_target, "Finishing clipboard manager handover.");
        context_->handover = HandoverState::finished;
        context_->handover_changed.notify_all();
    }
}

xcb_atom_t SelectionServer::write_answer(const xcb_selection_request_event_t& request, SelectionSlot& slot,
                                         xcb_atom_t property) {
    std::shared_lock lock(slot.lock);
    if (request.target == atoms_.TARGETS) {
        log(LogLevel::trace, x11_clipboard_log_target,
            fmt::format("Handling TARGETS, dst property is {}", atom_name_for_log(c_, property)));
        std::vector<xcb_atom_t> targets{atoms_.TARGETS, atoms_.SAVE_TARGETS};
        for (const auto& stored : slot.data.value_or(std::vector<StoredFormat>{})) {
            targets.push_back(stored.format);
            if (stored.format == atoms_.UTF8_STRING) {
                targets.push_back(atoms_.TextPlainUtf8);
                targets.push_back(atoms_.TextPlainUTF8);
            }
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.ATOM, 32,
                            static_cast<std::uint32_t>(targets.size()), targets.data());
        return property;
    }
    log(LogLevel::trace, x11_clipboard_log_target, "Handling request for (probably) the clipboard contents.");
    if (!slot.data) {
        return XCB_ATOM_NONE;
    }
    const bool text_alias = request.target == atoms_.TextPlainUtf8 || request.target == atoms_.TextPlainUTF8;
    auto found = std::find_if(slot.data->begin(), slot.data->end(), [&](const StoredFormat& stored) {
        return stored.format == request.target || (text_alias && stored.format == atoms_.UTF8_STRING);
    });
    if (found == slot.data->end()) {
        return XCB_ATOM_NONE;
    }
    const auto& bytes = *found->bytes;
    if (bytes.size() <= single_limit_) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        return property;
    }
    // Too large for one request: announce INCR and send chunks as the reader deletes them.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
    const auto announced = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.INCR, 32, 1, &announced);
    std::erase_if(transfers_, [&](const IncrTransfer& transfer) {
        return transfer.requestor == request.requestor && transfer.property == property;
    });
    transfers_.push_back({request.requestor, property, request.target, found->bytes, 0, Clock::now()});
    return property;
}

std::expected<void, kelv::Error> SelectionServer::answer_request(const xcb_selection_request_event_t& request) {
    log(LogLevel::trace, x11_clipboard_log_target,
        fmt::format("SelectionRequest - selection is: {}, target is {}", atom_name_for_log(c_, request.selection),
                    atom_name_for_log(c_, request.target)));
    const auto index = slot_index(atoms_, request.selection);
    if (!index) {
        log(LogLevel::warn, x11_clipboard_log_target,
            "Received a selection request to a selection other than the CLIPBOARD, PRIMARY or SECONDARY. This is "
            "unexpected.");
        return {};
    }
    // An obsolete requestor names no property: the target is the property then.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = write_answer(request, context_->slots[*index], property);
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    return x11_flush(c_);
}

void SelectionServer::send_next_chunk(const xcb_property_notify_event_t& change) {
    auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const IncrTransfer& candidate) {
        return candidate.requestor == change.window && candidate.property == change.atom;
    });
    if (transfer == transfers_.end()) {
        return;
    }
    const std::size_t length = std::min(chunk_size_, transfer->bytes->size() - transfer->offset);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type, 8,
                        static_cast<std::uint32_t>(length), transfer->bytes->data() + transfer->offset);
    transfer->offset += length;
    transfer->last_step = Clock::now();
    if (length == 0) {
        // The empty chunk ends the transfer; the reader's events are no longer needed.
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c_, transfer->requestor, XCB_CW_EVENT_MASK, &none);
        transfers_.erase(transfer);
    }
    (void)x11_flush(c_);
}

void SelectionServer::run() {
    log(LogLevel::trace, x11_clipboard_log_target, "Started serve requests thread.");
    if (context_->xfixes_first_event != 0) {
        // The owner now; XFixes tells of the later ones.
        if (auto owner = x11_reply(c_, xcb_get_selection_owner(c_, atoms_.CLIPBOARD), xcb_get_selection_owner_reply,
                                   "GetSelectionOwner failed")) {
            ask_offered((*owner)->owner, XCB_CURRENT_TIME);
        }
    }
    std::optional<kelv::Error> failure;
    while (true) {
        XcbOwned<xcb_generic_event_t> event(xcb_wait_for_event(c_));
        if (!event) {
            failure = describe_x11_connection_error(xcb_connection_has_error(c_));
            break;
        }
        const auto now = Clock::now();
        std::erase_if(transfers_, [&](const IncrTransfer& transfer) {
            return now - transfer.last_step > incr_abandoned_after;
        });
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            log(LogLevel::trace, x11_clipboard_log_target, "Clipboard server window is being destroyed x_x");
            break;
        }
        if (type == XCB_SELECTION_CLEAR) {
            const auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event.get());
            log(LogLevel::trace, x11_clipboard_log_target, "Somebody else owns the clipboard now");
            if (auto index = slot_index(atoms_, clear.selection)) {
                std::unique_lock lock(context_->slots[*index].lock);
                context_->slots[*index].data.reset();
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
            if (auto answered = answer_request(request); !answered) {
                failure = answered.error();
                break;
            }
            if (request.target != atoms_.TARGETS) {
                note_manager_progress(true, false);
            }
        } else if (context_->xfixes_first_event != 0 &&
                   type == context_->xfixes_first_event + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto& change = *reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
            if (change.selection == atoms_.CLIPBOARD) ask_offered(change.owner, change.selection_timestamp);
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify.selection == atoms_.CLIPBOARD_MANAGER) {
                note_manager_progress(false, true);
            } else if (notify.selection == atoms_.CLIPBOARD && notify.target == atoms_.TARGETS) {
                take_offered(notify);
            } else {
                log(LogLevel::error, x11_clipboard_log_target,
                    "Received a `SelectionNotify` from a selection other than the CLIPBOARD_MANAGER. This is "
                    "unexpected in this thread.");
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change.state == XCB_PROPERTY_DELETE) {
                send_next_chunk(change);
            }
        }
    }
    context_->server_stopped = true;
    context_.reset();
    if (failure) {
        log(LogLevel::error, x11_clipboard_log_target, fmt::format("Worker thread errored with: {}", failure->chain()));
    }
}

void hand_over(std::shared_ptr<X11ClipboardContext> context, std::thread server) {
    xcb_connection_t* c = context->server.get();
    if (context->server.window == 0) {
        log(LogLevel::error, x11_clipboard_log_target, "The server's window id was 0. This is unexpected");
    } else {
        std::optional<ClipboardError> failure;
        auto owner = owns_selection(*context, 0);
        bool has_data = false;
        if (owner && *owner) {
            std::shared_lock lock(context->slots[0].lock);
            has_data = context->slots[0].data.has_value();
        }
        if (!owner) {
            failure = owner.error();
        } else if (*owner && has_data) {
            std::unique_lock lock(context->handover_lock);
            log(LogLevel::trace, x11_clipboard_log_target, "Sending the data to the clipboard manager");
            xcb_convert_selection(c, context->server.window, context->atoms.CLIPBOARD_MANAGER,
                                  context->atoms.SAVE_TARGETS, context->atoms.transfer, XCB_CURRENT_TIME);
            if (auto flushed = x11_flush(c); !flushed) {
                failure = ClipboardError::from(flushed.error());
            } else {
                context->handover = HandoverState::in_progress;
                if (!context->handover_changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
                        return context->handover == HandoverState::finished;
                    })) {
                    log(LogLevel::warn, x11_clipboard_log_target,
                        "Could not hand the clipboard contents over to the clipboard manager. The request timed "
                        "out.");
                }
            }
        }
        if (failure) {
            log(LogLevel::error, x11_clipboard_log_target,
                fmt::format("Could not hand the clipboard data over to the clipboard manager: {}", failure->text()));
        }
    }
    auto destroyed = check_x11_request(c, xcb_destroy_window_checked(c, context->server.window), "DestroyWindow failed");
    if (!destroyed) {
        log(LogLevel::error, x11_clipboard_log_target,
            fmt::format("Failed to destroy the clipboard window. Error: {}", destroyed.error().chain()));
    } else if (auto flushed = x11_flush(c); !flushed) {
        log(LogLevel::error, x11_clipboard_log_target,
            fmt::format("Failed to flush the clipboard window. Error: {}", flushed.error().chain()));
        destroyed = std::unexpected(flushed.error());
    }
    if (server.joinable()) {
        // A server whose window is not gone would never end: leave it running.
        if (destroyed || context->server_stopped) {
            server.join();
        } else {
            server.detach();
        }
    }
}

// Asks the server to tell of every change of the clipboard's owner, when
// it has XFixes; without it the offered types stay unknown.
void watch_clipboard_owners(X11ClipboardContext& context) {
    xcb_connection_t* c = context.server.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (extension == nullptr || extension->present == 0) return;
    auto version = x11_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                             xcb_xfixes_query_version_reply, "XFixesQueryVersion failed");
    if (!version) return;
    xcb_xfixes_select_selection_input(c, context.server.window, context.atoms.CLIPBOARD,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (x11_flush(c)) context.xfixes_first_event = extension->first_event;
}

} // namespace

std::optional<std::vector<std::string>> X11Clipboard::offered_types() const {
    std::lock_guard lock(context_->offered_lock);
    return context_->offered;
}

void X11Clipboard::on_offered_types_changed(std::function<void()> changed) {
    std::lock_guard lock(context_->offered_lock);
    context_->offered_changed = std::move(changed);
}

std::expected<X11Clipboard, ClipboardError> X11Clipboard::create(const std::string& display) {
    std::lock_guard lock(live_lock);
    if (!live.context) {
        auto server = open_clipboard_connection(display);
        if (!server) {
            return std::unexpected(server.error());
        }
        auto atoms = ClipboardAtoms::intern(server->get());
        if (!atoms) {
            return std::unexpected(atoms.error());
        }
        auto context = std::make_shared<X11ClipboardContext>();
        context->server = std::move(*server);
        context->display = display;
        context->atoms = *atoms;
        watch_clipboard_owners(*context);
        try {
            live.server = std::thread([context] {
                vorna::base::set_thread_name("Clipboard");
                SelectionServer(context).run();
            });
        } catch (const std::system_error& error) {
            return std::unexpected(ClipboardError::other(error.what()));
        }
        live.context = std::move(context);
    }
    ++live.context->handles;
    return X11Clipboard(live.context);
}

X11Clipboard& X11Clipboard::operator=(X11Clipboard&& other) noexcept {
    if (this != &other) {
        release();
        context_ = std::move(other.context_);
    }
    return *this;
}

X11Clipboard::~X11Clipboard() { release(); }

void X11Clipboard::release() {
    if (!context_) {
        return;
    }
    std::lock_guard lock(live_lock);
    if (--context_->handles == 0 && live.context == context_) {
        // The thread gets both through a shared record, so a failed start drops neither while joinable.
        auto taken = std::make_shared<LiveClipboard>(std::exchange(live, {}));
        try {
            std::thread thread([taken] {
                vorna::base::set_thread_name("Clipboard handover");
                hand_over(std::move(taken->context), std::move(taken->server));
            });
            std::lock_guard threads(handover_threads_lock);
            handover_threads.push_back(std::move(thread));
        } catch (const std::system_error& error) {
            log(LogLevel::error, x11_clipboard_log_target,
                fmt::format("Failed to hand the clipboard over to the clipboard manager: {}", error.what()));
            if (taken->server.joinable()) {
                taken->server.detach();
            }
        }
    }
    context_.reset();
}

std::expected<bool, ClipboardError> X11Clipboard::is_owner(SelectionKind kind) const {
    return owns_selection(*context_, static_cast<std::size_t>(kind));
}

std::expected<void, ClipboardError> X11Clipboard::write_text(std::string_view text, SelectionKind kind) {
    if (context_->server_stopped) {
        return std::unexpected(ClipboardError::other(
            "the clipboard server thread has stopped; the log may say why (\"Worker thread errored with\")"));
    }
    xcb_connection_t* c = context_->server.get();
    const auto index = static_cast<std::size_t>(kind);
    xcb_set_selection_owner(c, context_->server.window, context_->atoms.selection(index), XCB_CURRENT_TIME);
    if (xcb_connection_has_error(c) != 0) {
        return std::unexpected(ClipboardError{ClipboardError::Kind::Occupied, {}});
    }
    if (auto flushed = x11_flush(c); !flushed) {
        return std::unexpected(ClipboardError::from(flushed.error()));
    }
    auto& slot = context_->slots[index];
    std::unique_lock lock(slot.lock);
    slot.data = std::vector<StoredFormat>{
        {context_->atoms.UTF8_STRING, std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end())}};
    return {};
}

std::expected<kelv::ClipboardItem, ClipboardError> X11Clipboard::read_item(SelectionKind kind) const {
    const auto& atoms = context_->atoms;
    const auto index = static_cast<std::size_t>(kind);
    auto owner = is_owner(kind);
    if (!owner) {
        return std::unexpected(owner.error());
    }
    if (*owner) {
        auto& slot = context_->slots[index];
        std::shared_lock lock(slot.lock);
        for (const auto& stored : slot.data.value_or(std::vector<StoredFormat>{})) {
            if (auto format = atoms.read_format(stored.format)) {
                return decode_selection_bytes(*format, *stored.bytes);
            }
        }
        return std::unexpected(ClipboardError{ClipboardError::Kind::NotAvailable, {}});
    }

    // One deadline for every step: an owner that does not answer costs one wait, not one per format.
    const auto deadline = Clock::now() + clipboard_read_limit;
    auto reader = open_clipboard_connection(context_->display);
    if (!reader) {
        return std::unexpected(reader.error());
    }
    xcb_connection_t* c = reader->get();
    const xcb_atom_t selection = atoms.selection(index);
    const auto result = [&](SelectionData data) -> std::expected<kelv::ClipboardItem, ClipboardError> {
        log(LogLevel::trace, x11_clipboard_log_target,
            fmt::format("read clipboard as format {}", atom_name_for_log(c, data.type)));
        return decode_selection_bytes(*atoms.read_format(data.type), std::move(data.bytes));
    };
    const auto log_unsupported = [&](xcb_atom_t asked, xcb_atom_t got) {
        log(LogLevel::trace, x11_clipboard_log_target,
            fmt::format("Conversion to {} responded with {} which is not supported", atom_name_for_log(c, asked),
                        atom_name_for_log(c, got)));
    };

    std::optional<ReadFormat> picked;
    auto targets = convert_selection(*reader, atoms, selection, atoms.TARGETS, deadline);
    if (!targets) {
        log(LogLevel::trace, x11_clipboard_log_target,
            fmt::format("Clipboard TARGETS query failed with {}", targets.error().text()));
    } else if (targets->type != atoms.ATOM) {
        log(LogLevel::trace, x11_clipboard_log_target,
            fmt::format("Unexpected clipboard TARGETS format {}", atom_name_for_log(c, targets->type)));
    } else {
        picked = pick_read_format(atoms, parse_targets(targets->bytes));
    }
    if (picked) {
        const xcb_atom_t target = atoms.format_atom(*picked);
        auto data = convert_selection(*reader, atoms, selection, target, deadline);
        if (!data) {
            return std::unexpected(data.error());
        }
        if (!atoms.read_format(data->type)) {
            log_unsupported(target, data->type);
            return std::unexpected(ClipboardError{ClipboardError::Kind::ConversionFailed, {}});
        }
        return result(std::move(*data));
    }

    log(LogLevel::trace, x11_clipboard_log_target, "Falling back on attempting to convert clipboard to each format.");
    for (std::size_t i = 0; i < read_format_count && Clock::now() < deadline; ++i) {
        const xcb_atom_t target = atoms.format_atom(static_cast<ReadFormat>(i));
        auto data = convert_selection(*reader, atoms, selection, target, deadline);
        if (!data) {
            if (data.error().kind == ClipboardError::Kind::NotAvailable) {
                continue;
            }
            log(LogLevel::trace, x11_clipboard_log_target,
                fmt::format("Conversion to {} failed: {}", atom_name_for_log(c, target), data.error().text()));
            return std::unexpected(data.error());
        }
        if (!atoms.read_format(data->type)) {
            log_unsupported(target, data->type);
            continue;
        }
        return result(std::move(*data));
    }
    log(LogLevel::trace, x11_clipboard_log_target, "All conversions to supported formats failed.");
    return std::unexpected(ClipboardError{ClipboardError::Kind::NotAvailable, {}});
}

void wait_for_clipboard_handover() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(handover_threads_lock);
        threads.swap(handover_threads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

} // namespace kelv::linux_platform

// Timed and woken jobs that the display clients put into the main loop: the
// frame timer of each shown X11 window, and on Wayland the frame-retry timer,
// the key-repeat timer and the frame ping. Every source holds its client
// weakly, so it never keeps a client alive and removes itself once the
// client is gone; it takes what it needs from the client before it calls
// into a window, so the window may use the client again.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "kelv/platform/input_event.h"
#include "linux/event_loop/event_loop.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {

// Frame states of a Wayland window that these sources act on.
inline constexpr std::uint8_t frame_state_waiting_for_ping = 5;
inline constexpr std::uint8_t frame_state_retry_scheduled = 6;

// How long a Wayland window waits before it retries a frame.
inline constexpr std::chrono::nanoseconds frame_retry_delay{16'667'000};

// The first tick not earlier than `now`, counting whole intervals from
// `deadline`: frames missed while the loop was busy are skipped, not caught up.
Instant next_refresh_deadline(Instant deadline, std::chrono::nanoseconds interval, Instant now);

// 1/rate seconds; one second for a rate of 0 or 1.
std::chrono::nanoseconds key_repeat_interval(std::uint32_t rate);

// Frame timer of a shown X11 window. The client gives `window(id)` (a shared
// window or null), `process_events()` (an expected<void, kelv::Error>) and
// `refresh_timer_ended(id)`; the window gives `refresh()` and `frame_wanted`.
// A tick in which the framework wanted no frame, before or during it, ends the
// timer, so an idle window does not wake the program; the window's next ask
// starts it again.
template <class Client> struct WindowRefreshTimer {
    std::weak_ptr<Client> client;
    std::uint32_t window_id = 0;
    std::chrono::nanoseconds interval{};
};

template <class Client>
TimeoutAction on_window_refresh_tick(const WindowRefreshTimer<Client>& timer, Instant deadline) {
    auto client = timer.client.lock();
    if (!client) {
        return TimeoutAction::drop();
    }
    // A closed window draws nothing; the client stops the timer itself.
    auto window = client->window(timer.window_id);
    bool wanted = true;
    if (window) {
        wanted = std::exchange(window->frame_wanted, false) || window->force_render;
        window->refresh();
    }
    if (auto processed = client->process_events(); !processed) {
        log(LogLevel::error, x11_client_log_target, processed.error().chain());
    }
    // Asks made while drawing or by the events just handled keep it running.
    if (window && !wanted && !window->frame_wanted) {
        client->refresh_timer_ended(timer.window_id);
        return TimeoutAction::drop();
    }
    return TimeoutAction::to_instant(next_refresh_deadline(deadline, timer.interval, std::chrono::steady_clock::now()));
}

// One-shot frame retry of a Wayland window. The client gives
// `window_by_surface(key)`; the window gives `frame_state()` and `frame(forced)`.
template <class Client, class SurfaceKey> struct FrameRetryTimer {
    std::weak_ptr<Client> client;
    SurfaceKey surface;
};

template <class Client, class SurfaceKey>
TimeoutAction on_frame_retry(const FrameRetryTimer<Client, SurfaceKey>& timer) {
    if (auto client = timer.client.lock()) {
        auto window = client->window_by_surface(timer.surface);
        client.reset();
        if (window && window->frame_state() == frame_state_retry_scheduled) {
            window->frame(true);
        }
    }
    return TimeoutAction::drop();
}

// Key repeat on Wayland. The client gives `repeat_number()`,
// `key_repeat_enabled()` and `keyboard_focus()` (a shared window or null);
// the window gives `handle_input(kelv::InputEvent)`. A new key press changes
// the client's repeat number, which retires every older timer.
template <class Client> struct KeyRepeatTimer {
    std::weak_ptr<Client> client;
    std::uint64_t repeat_number = 0;
    kelv::KeyDownEvent event; // delivered marked as held
    std::uint32_t rate = 0;   // keys per second; 0 repeats nothing

    KeyRepeatTimer(std::weak_ptr<Client> client, std::uint64_t repeat_number, kelv::KeyDownEvent event,
                   std::uint32_t rate)
        : client(std::move(client)), repeat_number(repeat_number), event(std::move(event)), rate(rate) {
        this->event.is_held = true;
    }
};

template <class Client> TimeoutAction on_key_repeat(const KeyRepeatTimer<Client>& timer, Instant deadline) {
    auto client = timer.client.lock();
    if (!client || client->repeat_number() != timer.repeat_number || !client->key_repeat_enabled() || timer.rate == 0) {
        return TimeoutAction::drop();
    }
    auto window = client->keyboard_focus();
    client.reset();
    if (!window) {
        return TimeoutAction::drop();
    }
    window->handle_input(kelv::InputEvent(timer.event));
    // Counted from the deadline, not from now: a late loop delivers the
    // missed repeats one pass after another.
    return TimeoutAction::to_instant(deadline + key_repeat_interval(timer.rate));
}

// The frame ping of the Wayland client: wakes every window that waits for
// it. The client gives `windows()` (a list of shared windows). The source
// goes once every sender is gone.
template <class Client>
std::expected<PostAction, std::string> on_frame_ping(const std::weak_ptr<Client>& weak_client, std::uint64_t counter) {
    if (PingReceiver::holds_ping(counter)) {
        if (auto client = weak_client.lock()) {
            auto windows = client->windows();
            client.reset();
            for (auto& window : windows) {
                if (window->frame_state() == frame_state_waiting_for_ping) {
                    window->frame(true);
                }
            }
        }
    }
    return PingReceiver::senders_closed(counter) ? PostAction::remove : PostAction::keep;
}

// One paste of our Wayland selection into another program: the data goes
// into the pipe it handed over, as much per wake-up as the pipe takes. The
// source owns the pipe; removing the source closes it, and the reader sees
// the end of the data.
struct ClipboardWriteSource {
    vorna::base::UniqueFd pipe; // non-blocking write end
    std::vector<std::uint8_t> data;
    std::size_t written = 0;
};

// Writes the rest; `remove` once everything is written or the reader is gone.
// An interrupted write is tried again rather than cutting the paste short.
PostAction on_clipboard_writable(ClipboardWriteSource& source);

// Makes the pipe non-blocking and watches it for writability until the paste ends.
std::expected<RegistrationToken, std::string> insert_clipboard_write_source(const LoopHandle& loop,
                                                                            vorna::base::UniqueFd pipe,
                                                                            std::vector<std::uint8_t> data);

} // namespace kelv::linux_platform

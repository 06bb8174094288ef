// The desktop portal's look-and-feel settings: a listener reads the colour
// scheme, cursor theme, cursor size, window button layout and text scaling
// factor, follows their changes, and sends each as a PortalSettingEvent into
// the main loop, where the display client's callback takes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kelv/platform/platform_types.h"
#include "linux/event_loop/channel.h"
#include "linux/event_loop/event_loop.h"
#include "linux/platform/portal_setting_event.h"

namespace kelv::linux_platform {

class BusThread;
struct InitialValuesGate;

// 1 (the portal's preference for dark) is dark; everything else is light.
kelv::WindowAppearance appearance_from_color_scheme(std::uint32_t color_scheme);
// Finite and above zero, clamped to [0.5, 3.0]; anything else gives none.
std::optional<float> text_scale_from(double factor);

// Reads and follows the settings on a session-bus thread of its own from
// construction until it is dropped. A failure that ends it is logged at debug level.
class PortalSettingsListener {
public:
    // `on_initial_values` runs on the bus thread once the initial values are
    // sent (or the listener gave up on them).
    explicit PortalSettingsListener(ChannelSender<PortalSettingEvent> events,
                                    std::function<void()> on_initial_values = {});
    ~PortalSettingsListener();
    PortalSettingsListener(const PortalSettingsListener&) = delete;
    PortalSettingsListener& operator=(const PortalSettingsListener&) = delete;

private:
    struct Watch;
    std::shared_ptr<InitialValuesGate> initial_values_;
    std::shared_ptr<Watch> watch_;
    std::unique_ptr<BusThread> thread_; // last: stopped first
};

// How long a display client holds its first window back at start for the
// desktop's initial look: long enough for a portal on the same machine, short
// enough to go unnoticed when one hangs. The main thread is never held: it
// turns the loop meanwhile.
inline constexpr std::chrono::milliseconds initial_settings_wait{500};

// The main loop's source of portal settings for one display client: the
// channel's receiving end registered in the loop, and the listener feeding
// it. Dropping it stops the listener and removes the source.
class XDPEventSource {
public:
    // `callback` gets each event in the order sent, then a null once the listener has ended.
    // With an `initial_wait`, the events are held back until the initial values are in (or
    // the wait is over); those that came are then handed to the callback in one go, and
    // `on_initial_values` runs after them, on the main loop. This never waits: a display
    // client opens its first window after `on_initial_values`, so it starts with the
    // desktop's look rather than changing it under the window.
    static std::expected<std::unique_ptr<XDPEventSource>, std::string> create(
        const LoopHandle& loop, std::function<void(const PortalSettingEvent*)> callback,
        std::chrono::milliseconds initial_wait = std::chrono::milliseconds(0),
        std::move_only_function<void()> on_initial_values = {});
    ~XDPEventSource();

private:
    struct Sources;
    XDPEventSource() = default;
    std::shared_ptr<Sources> sources_;
    std::unique_ptr<PortalSettingsListener> listener_;
};

} // namespace kelv::linux_platform

// The desktop portal's look-and-feel settings: a listener reads the colour
// scheme, cursor theme, cursor size, window button layout and text scaling
// factor, follows their changes, and sends each as a PortalSettingEvent into
// the main loop, where the display client's callback takes it.
#pragma once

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

// 1 (the portal's preference for dark) is dark; everything else is light.
kelv::WindowAppearance appearance_from_color_scheme(std::uint32_t color_scheme);
// Finite and above zero, clamped to [0.5, 3.0]; anything else gives none.
std::optional<float> text_scale_from(double factor);

// Reads and follows the settings on a session-bus thread of its own from
// construction until it is dropped. A failure that ends it is logged at debug level.
class PortalSettingsListener {
public:
    explicit PortalSettingsListener(ChannelSender<PortalSettingEvent> events);
    ~PortalSettingsListener();
    PortalSettingsListener(const PortalSettingsListener&) = delete;
    PortalSettingsListener& operator=(const PortalSettingsListener&) = delete;

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
    std::unique_ptr<BusThread> thread_; // last: stopped first
};

// The main loop's source of portal settings for one display client: the
// channel's receiving end registered in the loop, and the listener feeding
// it. Dropping it stops the listener and removes the source.
class XDPEventSource {
public:
    // `callback` gets each event in the order sent, then a null once the listener has ended.
    static std::expected<std::unique_ptr<XDPEventSource>, std::string> create(
        const LoopHandle& loop, std::function<void(const PortalSettingEvent*)> callback);
    ~XDPEventSource();

private:
    XDPEventSource() = default;
    LoopHandle loop_;
    std::optional<RegistrationToken> token_;
    std::unique_ptr<PortalSettingsListener> listener_;
};

} // namespace kelv::linux_platform

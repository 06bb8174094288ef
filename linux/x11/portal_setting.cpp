// The X11 client's side of the desktop portal's settings: the colour scheme
// and the title-bar button layout reach the common state and every window.
#include <type_traits>
#include <variant>

#include "kelv/platform/button_layout.h"
#include "linux/log/log.h"
#include "linux/x11/client.h"

namespace kelv::linux_platform {

void X11Client::handle_portal_setting(const std::weak_ptr<X11Client>& weak, const PortalSettingEvent* event) {
    auto client = weak.lock();
    if (!client || event == nullptr) {
        return;
    }
    std::visit(
        [&client](const auto& setting) {
            using Setting = std::decay_t<decltype(setting)>;
            if constexpr (std::is_same_v<Setting, PortalSettingEvent::Appearance>) {
                client->apply_appearance(setting.value);
            } else if constexpr (std::is_same_v<Setting, PortalSettingEvent::ButtonLayoutText>) {
                client->apply_button_layout(setting.text);
            }
            // The cursor theme and size stay those of the X resources, and X11
            // windows do not follow the desktop's text scaling.
        },
        event->setting);
}

// A snapshot, so that callbacks may open or close windows while we walk it.
std::vector<std::shared_ptr<X11WindowState>> X11Client::live_windows() const {
    std::vector<std::shared_ptr<X11WindowState>> live;
    for (const auto& [id, entry] : windows_) {
        if (auto state = entry.window.lock()) {
            live.push_back(std::move(state));
        }
    }
    return live;
}

void X11Client::apply_appearance(kelv::WindowAppearance appearance) {
    common_->appearance = appearance;
    for (const auto& state : live_windows()) {
        if (state->destroyed) {
            continue; // closed by an earlier window's callback
        }
        state->appearance = appearance;
        // Frames are painted on the CPU and presented opaque: there is no
        // renderer whose transparency mode could need rebuilding.
        invoke_and_restore_callback(state->callbacks.appearance);
    }
}

void X11Client::apply_button_layout(const std::string& text) {
    auto layout = kelv::parse_button_layout(text);
    if (!layout) {
        log(LogLevel::error, x11_client_log_target, layout.error().chain());
    }
    common_->button_layout = layout.value_or(kelv::WindowButtonLayout{});
    for (const auto& state : live_windows()) {
        if (!state->destroyed) {
            invoke_and_restore_callback(state->callbacks.button_layout);
        }
    }
}

} // namespace kelv::linux_platform

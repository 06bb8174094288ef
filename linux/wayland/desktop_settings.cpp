// The Wayland client's side of the desktop portal's settings: the colour
// scheme and the title-bar button layout reach the common state and every
// window, the cursor theme and size reach the cursor, and the text scaling
// factor reaches the framework.
#include <cmath>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "kelv/platform/button_layout.h"
#include "linux/log/log.h"
#include "linux/platform/stored_callback.h"
#include "linux/wayland/client.h"

namespace kelv::linux_platform {
namespace {

// Sizes a desktop sets; anything else would only ask for huge cursor buffers.
constexpr std::int32_t largest_cursor_size = 256;

} // namespace

void WaylandClient::handle_desktop_setting(const PortalSettingEvent& event) {
    std::visit(
        [this](const auto& setting) {
            using Setting = std::decay_t<decltype(setting)>;
            if constexpr (std::is_same_v<Setting, PortalSettingEvent::Appearance>) {
                if (common_) {
                    common_->appearance = setting.value;
                }
                for (const auto& window : windows()) {
                    if (window->released) {
                        continue; // closed by an earlier window's callback
                    }
                    window->appearance = setting.value;
                    invoke_and_restore_callback(window->callbacks.appearance);
                }
            } else if constexpr (std::is_same_v<Setting, PortalSettingEvent::CursorThemeName>) {
                if (cursor_theme_) {
                    cursor_theme_->load_theme(setting.name);
                }
            } else if constexpr (std::is_same_v<Setting, PortalSettingEvent::CursorSizeValue>) {
                if (setting.size <= 0 || setting.size > largest_cursor_size) {
                    log(LogLevel::warn, wayland_client_log_target,
                        fmt::format("ignoring cursor size {} from the desktop", setting.size));
                } else if (cursor_theme_) {
                    cursor_theme_->set_size(static_cast<std::uint32_t>(setting.size));
                }
            } else if constexpr (std::is_same_v<Setting, PortalSettingEvent::ButtonLayoutText>) {
                auto layout = kelv::parse_button_layout(setting.text);
                if (!layout) {
                    log(LogLevel::error, wayland_client_log_target, layout.error().chain());
                }
                if (common_) {
                    common_->button_layout = layout.value_or(kelv::WindowButtonLayout{});
                }
                for (const auto& window : windows()) {
                    if (!window->released) {
                        invoke_and_restore_callback(window->callbacks.button_layout);
                    }
                }
            } else if constexpr (std::is_same_v<Setting, PortalSettingEvent::TextScale>) {
                // NaN on either side counts as a change.
                if (common_ && !(common_->text_scaling_factor == setting.factor)) {
                    common_->text_scaling_factor = setting.factor;
                    invoke_stored_callback(common_->on_text_scaling_factor_changed, setting.factor);
                }
            }
        },
        event.setting);
}

} // namespace kelv::linux_platform

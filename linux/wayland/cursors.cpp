#include "linux/wayland/cursors.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include "linux/log/log.h"
#include "linux/platform/cursor_load_error.h"
#include "linux/platform/cursor_names.h"
#include "linux/wayland/client.h"
#include "linux/wayland/protocols/cursor-shape-v1-client.h"

namespace kelv::linux_platform {
namespace {

constexpr std::string_view cursor_log_target = "kelv_linux::linux::wayland::cursor";

std::optional<std::uint32_t> size_from_environment() {
    const char* text = std::getenv("XCURSOR_SIZE");
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view digits(text);
    std::uint32_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || size == 0) {
        return std::nullopt;
    }
    return size;
}

} // namespace

WaylandCursor::WaylandCursor(wl_proxy* compositor, wl_proxy* shm) : shm_(shm) {
    // The desktop's size stands in for the built-in one; the output scale multiplies either.
    size_ = scaled_size_ = size_from_environment().value_or(default_size);
    if (compositor == nullptr || shm == nullptr) {
        return;
    }
    surface_ = wl_compositor_create_surface(reinterpret_cast<wl_compositor*>(compositor));
    load_theme(std::nullopt);
}

WaylandCursor::~WaylandCursor() {
    if (loaded_) {
        wl_cursor_theme_destroy(loaded_->theme);
    }
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
    }
}

std::optional<std::uint32_t> WaylandCursor::loaded_size() const {
    return loaded_ ? std::optional(loaded_->size) : std::nullopt;
}

void WaylandCursor::load_theme(std::optional<std::string> name) {
    if (loaded_ && loaded_->name == name && loaded_->size == scaled_size_) {
        return;
    }
    if (shm_ == nullptr) {
        return;
    }
    std::string theme_name = name.value_or("default");
    if (!name) {
        if (const char* chosen = std::getenv("XCURSOR_THEME"); chosen != nullptr && *chosen != '\0') {
            theme_name = chosen;
        }
    }
    wl_cursor_theme* theme = wl_cursor_theme_load(theme_name.c_str(), static_cast<int>(scaled_size_),
                                                  reinterpret_cast<wl_shm*>(shm_));
    if (theme == nullptr) {
        log(LogLevel::error, cursor_log_target,
            fmt::format("failed to load cursor theme {}: libwayland-cursor could not map its images", theme_name));
        return;
    }
    ++theme_loads_;
    if (loaded_) {
        wl_cursor_theme_destroy(loaded_->theme);
    }
    loaded_ = LoadedTheme{theme, std::move(name), scaled_size_};
}

void WaylandCursor::set_size(std::uint32_t size) {
    size_ = scaled_size_ = size;
    load_theme(loaded_ ? loaded_->name : std::nullopt);
}

void WaylandCursor::set_icon(wl_pointer* pointer, std::uint32_t serial, std::span<const std::string_view> names,
                             int scale) {
    scale = std::max(scale, 1);
    scaled_size_ = size_ * static_cast<std::uint32_t>(scale);
    load_theme(loaded_ ? loaded_->name : std::nullopt);
    if (!loaded_ || surface_ == nullptr || pointer == nullptr) {
        log(LogLevel::warn, cursor_log_target, "Wayland: Unable to load cursor themes");
        return;
    }
    wl_cursor* cursor = nullptr;
    for (const auto name : names) {
        if ((cursor = wl_cursor_theme_get_cursor(loaded_->theme, std::string(name).c_str())) != nullptr) {
            break;
        }
    }
    if (cursor == nullptr) {
        cursor = wl_cursor_theme_get_cursor(loaded_->theme, "left_ptr");
        if (cursor == nullptr) {
            log_cursor_load_error(kelv::Error{
                fmt::format("wayland: Unable to fallback on default cursor icon '{}' for theme '{}'", "left_ptr",
                            loaded_->name.value_or("default")),
                {}});
            return;
        }
        log_cursor_load_error(kelv::Error{
            fmt::format("wayland: Unable to get cursor icon {}. Using default cursor icon: '{}'", quoted_cursor_names(names),
                        "left_ptr"),
            {}});
    }
    if (cursor->image_count == 0) {
        return;
    }
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) {
        return;
    }
    const auto hotspot_x = static_cast<std::int32_t>(image->hotspot_x) / scale;
    const auto hotspot_y = static_cast<std::int32_t>(image->hotspot_y) / scale;
    wl_surface_set_buffer_scale(surface_, scale);
    wl_pointer_set_cursor(pointer, serial, surface_, hotspot_x, hotspot_y);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(surface_);
}

// The client's side: which style shows where, and hiding while typing.

void WaylandClient::show_cursor(kelv::CursorStyle style, std::uint32_t serial,
                                const std::shared_ptr<WaylandWindowState>& window) {
    if (cursor_shape_device_ != nullptr) {
        wp_cursor_shape_device_v1_set_shape(cursor_shape_device_, serial, cursor_shape_code(style));
        return;
    }
    if (window && pointer_ != nullptr && cursor_theme_) {
        cursor_theme_->set_icon(pointer_, serial, cursor_icon_names(style),
                                primary_output_scale(window->current_display, window->entered_outputs));
    }
}

void WaylandClient::set_cursor_style(kelv::CursorStyle style) {
    if (cursor_style_ == style) {
        return;
    }
    auto focused = pointer_focus();
    if (focused && focused->blocked_by_modal_child()) {
        return;
    }
    cursor_style_ = style;
    if (cursor_hidden_window_) {
        return; // shown when the pointer moves again
    }
    if (cursor_shape_device_ != nullptr || focused) {
        show_cursor(style, latest_serial(SerialKind::pointer_enter), focused);
    }
}

void WaylandClient::hide_cursor_until_mouse_moves() {
    if (cursor_hidden_window_ || !pointer_focus_ || pointer_ == nullptr) {
        return;
    }
    wl_pointer_set_cursor(pointer_, latest_serial(SerialKind::pointer_enter), nullptr, 0, 0);
    cursor_hidden_window_ = pointer_focus_;
}

void WaylandClient::restore_hidden_cursor() {
    if (!std::exchange(cursor_hidden_window_, std::nullopt)) {
        return;
    }
    // A hidden cursor comes back as the arrow when no style was ever asked for.
    const auto style = cursor_style_.value_or(kelv::CursorStyle::arrow);
    const auto serial = latest_serial(SerialKind::pointer_enter);
    if (cursor_shape_device_ != nullptr) {
        show_cursor(style, serial, nullptr);
        return;
    }
    auto focused = pointer_focus();
    if (!focused) {
        log(LogLevel::warn, wayland_client_log_target,
            fmt::format("wayland: no focused surface to restore cursor style {} after hide; cursor may stay invisible",
                        cursor_style_name(style)));
    } else if (pointer_ == nullptr) {
        log(LogLevel::warn, wayland_client_log_target,
            fmt::format("wayland: no wl_pointer to restore cursor style {} after hide; cursor may stay invisible",
                        cursor_style_name(style)));
    } else {
        show_cursor(style, serial, focused);
    }
}

} // namespace kelv::linux_platform

// The pointer cursor drawn from a cursor theme: the theme loaded through
// libwayland-cursor into wl_shm buffers at the cursor size times the output
// scale, and the icon of a style attached to a cursor surface of our own.
// Compositors that offer cursor shapes do not need it (see pointer.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct wl_cursor_theme;
struct wl_pointer;
struct wl_proxy;
struct wl_surface;

namespace kelv::linux_platform {

class WaylandCursor {
public:
    static constexpr std::uint32_t default_size = 24;

    // Without a compositor and shared memory (a client that is being torn
    // down) the cursor loads nothing and shows nothing. The size starts at
    // XCURSOR_SIZE when that holds a whole number, else at 24.
    WaylandCursor(wl_proxy* compositor, wl_proxy* shm);
    ~WaylandCursor();
    WaylandCursor(const WaylandCursor&) = delete;
    WaylandCursor& operator=(const WaylandCursor&) = delete;

    // Loads the named theme at the scaled size, or without a name the
    // desktop's (XCURSOR_THEME, else "default"); nothing when that theme is
    // already loaded at this size. A theme that fails keeps the previous one.
    void load_theme(std::optional<std::string> name);
    // A new logical size; the current theme is loaded again at it.
    void set_size(std::uint32_t size);
    // Shows the first of `names` the theme has (else "left_ptr") on `pointer`,
    // drawn for an output of integer `scale`.
    void set_icon(wl_pointer* pointer, std::uint32_t serial, std::span<const std::string_view> names, int scale);

    std::uint32_t size() const { return size_; }
    // The size the current theme was loaded at; none before a theme loaded.
    std::optional<std::uint32_t> loaded_size() const;
    // How many themes were loaded so far: each (theme, size) pair is loaded once.
    int theme_loads() const { return theme_loads_; }

private:
    struct LoadedTheme {
        wl_cursor_theme* theme = nullptr;
        std::optional<std::string> name;
        std::uint32_t size = 0;
    };
    wl_surface* surface_ = nullptr;
    wl_proxy* shm_ = nullptr;
    std::optional<LoadedTheme> loaded_;
    std::uint32_t size_ = default_size;
    std::uint32_t scaled_size_ = default_size;
    int theme_loads_ = 0;
};

} // namespace kelv::linux_platform

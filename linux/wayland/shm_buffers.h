// Frames on a Wayland surface without a GPU: kelv's Cairo pixels copied into
// one of two wl_shm buffers, so the next frame can be drawn while the
// compositor still reads the last one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>

#include "base/unique_fd.h"
#include "kelv/platform/error.h"
#include "kelv/platform/platform_window.h"

struct wl_buffer;
struct wl_shm;
struct wl_surface;

namespace kelv::linux_platform {

// The largest side a frame may have (the window's maximum size says so too).
inline constexpr int largest_buffer_side = 16384;

class ShmBuffers {
public:
    explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;
    ~ShmBuffers();

    // Copies the frame into a free buffer and attaches it with its damage;
    // the caller commits. False (nothing attached) while both buffers are
    // still with the compositor.
    std::expected<bool, kelv::Error> attach(wl_surface* surface, const kelv::FrameBuffer& frame);
    // How many buffers the compositor holds now.
    int busy_count() const;

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        std::size_t bytes = 0;
        int width = 0, height = 0;
        bool busy = false;
        bool fresh = true; // holds no earlier frame: a partial frame must be copied whole
    };
    static void on_release(void* data, wl_buffer* buffer);
    std::expected<void, kelv::Error> ensure(Buffer& buffer, int width, int height);
    static void release(Buffer& buffer);

    wl_shm* shm_;
    std::array<Buffer, 2> buffers_{};
    std::size_t last_ = 1;
};

} // namespace kelv::linux_platform

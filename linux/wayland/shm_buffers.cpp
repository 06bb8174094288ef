#include "linux/wayland/shm_buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <wayland-client.h>

#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {
ShmBuffers::~ShmBuffers() {
    for (auto& buffer : buffers_) {
        release(buffer);
    }
}

void ShmBuffers::release(Buffer& buffer) {
    if (buffer.buffer != nullptr) {
        wl_buffer_destroy(buffer.buffer);
    }
    if (buffer.pixels != nullptr) {
        ::munmap(buffer.pixels, buffer.bytes);
    }
    buffer = {};
}

void ShmBuffers::on_release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

int ShmBuffers::busy_count() const {
    return static_cast<int>(std::ranges::count_if(buffers_, [](const Buffer& b) { return b.buffer && b.busy; }));
}

std::expected<void, kelv::Error> ShmBuffers::ensure(Buffer& buffer, int width, int height) {
    if (buffer.buffer != nullptr && buffer.width == width && buffer.height == height) {
        return {};
    }
    release(buffer);
    if (width <= 0 || height <= 0 || width > largest_buffer_side || height > largest_buffer_side) {
        return std::unexpected(kelv::Error{"frame size out of range for a shared-memory buffer", {}});
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    vorna::base::UniqueFd memory(::memfd_create("vorna-wayland-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory) {
        return std::unexpected(kelv::Error{"failed to create a frame buffer", {errno_text(errno)}});
    }
    if (::ftruncate(memory.get(), static_cast<off_t>(bytes)) < 0) {
        return std::unexpected(kelv::Error{"failed to size a frame buffer", {errno_text(errno)}});
    }
    // The compositor maps it too; sealing the size keeps us from ever shrinking it under it.
    (void)::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        return std::unexpected(kelv::Error{"failed to map a frame buffer", {errno_text(errno)}});
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, memory.get(), static_cast<std::int32_t>(bytes));
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    buffer.pixels = static_cast<std::uint8_t*>(mapped);
    buffer.bytes = bytes;
    buffer.width = width;
    buffer.height = height;
    buffer.fresh = true;
    static const wl_buffer_listener listener{.release = &ShmBuffers::on_release};
    wl_buffer_add_listener(buffer.buffer, &listener, &buffer);
    return {};
}

std::expected<bool, kelv::Error> ShmBuffers::attach(wl_surface* surface, const kelv::FrameBuffer& frame) {
    // The buffer holding the last frame first: once the compositor let go of
    // it, only the frame's damage needs copying.
    const std::size_t index = last_;
    std::size_t chosen = buffers_.size();
    for (std::size_t step = 0; step < buffers_.size(); ++step) {
        const std::size_t candidate = (index + step) % buffers_.size();
        if (!buffers_[candidate].busy) {
            chosen = candidate;
            break;
        }
    }
    if (chosen == buffers_.size()) {
        return false;
    }
    Buffer& buffer = buffers_[chosen];
    if (auto made = ensure(buffer, frame.width, frame.height); !made) {
        return std::unexpected(made.error());
    }
    const int row_bytes = frame.width * 4;
    // kelv's damage is relative to the last frame; the other buffer holds an older one.
    const bool partial = frame.partial && !buffer.fresh && chosen == last_;
    auto copy_rows = [&](int x, int y, int width, int height) {
        for (int row = y; row < y + height; ++row) {
            std::memcpy(buffer.pixels + static_cast<std::size_t>(row) * row_bytes + static_cast<std::size_t>(x) * 4,
                        frame.pixels + static_cast<std::size_t>(row) * frame.stride + static_cast<std::size_t>(x) * 4,
                        static_cast<std::size_t>(width) * 4);
        }
    };
    if (partial) {
        for (const auto& rect : frame.damage) {
            const int x = std::clamp(static_cast<int>(std::floor(rect.origin.x)), 0, frame.width);
            const int y = std::clamp(static_cast<int>(std::floor(rect.origin.y)), 0, frame.height);
            const int right = std::clamp(static_cast<int>(std::ceil(rect.origin.x + rect.size.width)), x, frame.width);
            const int bottom =
                std::clamp(static_cast<int>(std::ceil(rect.origin.y + rect.size.height)), y, frame.height);
            copy_rows(x, y, right - x, bottom - y);
            wl_surface_damage_buffer(surface, x, y, right - x, bottom - y);
        }
    } else {
        copy_rows(0, 0, frame.width, frame.height);
        wl_surface_damage_buffer(surface, 0, 0, frame.width, frame.height);
    }
    buffer.fresh = false;
    buffer.busy = true;
    last_ = chosen;
    wl_surface_attach(surface, buffer.buffer, 0, 0);
    return true;
}

} // namespace kelv::linux_platform

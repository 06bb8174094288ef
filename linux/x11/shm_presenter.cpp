#include "linux/x11/shm_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "linux/log/log.h"

namespace kelv::linux_platform {

std::expected<ShmPresenter, kelv::Error> ShmPresenter::create(XcbConnection connection, xcb_window_t window,
                                                              std::uint8_t depth, bool allow_shm) {
    ShmPresenter presenter;
    presenter.connection_ = std::move(connection);
    presenter.window_ = window;
    presenter.depth_ = depth;
    xcb_connection_t* c = presenter.connection_.get();
    presenter.gc_ = xcb_generate_id(c);
    auto made = check_x11_request(c, xcb_create_gc_checked(c, presenter.gc_, window, 0, nullptr), "X11 CreateGC failed.");
    if (!made) {
        presenter.gc_ = 0;
        return std::unexpected(made.error());
    }
    if (allow_shm) {
        const auto* extension = xcb_get_extension_data(c, &xcb_shm_id);
        if (extension != nullptr && extension->present) {
            auto version = x11_reply(c, xcb_shm_query_version(c), xcb_shm_query_version_reply, "");
            if (version) {
                presenter.path_ = Path::shm;
            }
        }
    }
    return presenter;
}

ShmPresenter::ShmPresenter(ShmPresenter&& other) noexcept { *this = std::move(other); }

ShmPresenter& ShmPresenter::operator=(ShmPresenter&& other) noexcept {
    if (this != &other) {
        release();
        connection_ = std::move(other.connection_);
        window_ = std::exchange(other.window_, 0);
        gc_ = std::exchange(other.gc_, 0);
        depth_ = other.depth_;
        path_ = other.path_;
        pixels_ = std::exchange(other.pixels_, nullptr);
        local_ = std::move(other.local_);
        capacity_ = std::exchange(other.capacity_, 0);
        segment_ = std::exchange(other.segment_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        put_pending_ = std::exchange(other.put_pending_, false);
    }
    return *this;
}

ShmPresenter::~ShmPresenter() { release(); }

void ShmPresenter::release() {
    if (!connection_) {
        return;
    }
    xcb_connection_t* c = connection_.get();
    if (segment_ != 0) {
        xcb_shm_detach(c, segment_);
        segment_ = 0;
    }
    if (path_ == Path::shm && pixels_ != nullptr) {
        // The server may still read the segment; it keeps its own attachment
        // until it handles the detach, so dropping ours now is safe.
        ::shmdt(pixels_);
    }
    pixels_ = nullptr;
    if (gc_ != 0) {
        xcb_free_gc(c, gc_);
        gc_ = 0;
    }
    xcb_flush(c);
    connection_.reset();
}

std::expected<void, kelv::Error> ShmPresenter::ensure_capacity(int width, int height) {
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    width_ = width;
    height_ = height;
    if (needed <= capacity_ && pixels_ != nullptr) {
        return {};
    }
    if (auto done = finish(); !done) {
        return done;
    }
    // Grow with room to spare, so a window being resized does not reallocate on every step.
    const std::size_t size = std::max<std::size_t>(needed + needed / 4, 64 * 1024);
    if (path_ == Path::shm) {
        xcb_connection_t* c = connection_.get();
        if (segment_ != 0) {
            xcb_shm_detach(c, segment_);
            segment_ = 0;
            ::shmdt(pixels_);
            pixels_ = nullptr;
        }
        const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        void* address = id < 0 ? reinterpret_cast<void*>(-1) : ::shmat(id, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) {
            const xcb_shm_seg_t segment = xcb_generate_id(c);
            auto attached = check_x11_request(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0),
                                              "X11 ShmAttach failed.");
            // Once the server holds it, the segment goes when the last user detaches.
            ::shmctl(id, IPC_RMID, nullptr);
            if (attached) {
                pixels_ = static_cast<std::uint8_t*>(address);
                segment_ = segment;
                capacity_ = size;
                return {};
            }
            ::shmdt(address);
            log(LogLevel::warn, x11_window_log_target, attached.error().chain() + "; presenting with PutImage");
        } else if (id >= 0) {
            ::shmctl(id, IPC_RMID, nullptr);
        }
        path_ = Path::put_image;
    }
    local_.assign(size, 0);
    pixels_ = local_.data();
    capacity_ = size;
    return {};
}

std::expected<kelv::FrameTarget, kelv::Error> ShmPresenter::target(int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::unexpected(kelv::Error{"An X11 frame has no pixels."});
    }
    if (auto grown = ensure_capacity(width, height); !grown) {
        return std::unexpected(grown.error());
    }
    if (auto done = finish(); !done) {
        return std::unexpected(done.error());
    }
    return kelv::FrameTarget{pixels_, width * 4};
}

std::expected<void, kelv::Error> ShmPresenter::present(const kelv::FrameBuffer& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels == nullptr) {
        return {};
    }
    const bool same_size = frame.width == width_ && frame.height == height_ && pixels_ != nullptr;
    if (auto grown = ensure_capacity(frame.width, frame.height); !grown) {
        return grown;
    }
    // The server may still be reading the previous frame out of the segment.
    if (auto done = finish(); !done) {
        return done;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * 4;
    // Painted in place: the image holds the frame already.
    const bool in_place = frame.pixels == pixels_;
    auto copy_rows = [&](int x, int y, int width, int height) {
        if (in_place) {
            return;
        }
        for (int row = y; row < y + height; ++row) {
            std::memcpy(pixels_ + static_cast<std::size_t>(row) * row_bytes + static_cast<std::size_t>(x) * 4,
                        frame.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.stride) +
                            static_cast<std::size_t>(x) * 4,
                        static_cast<std::size_t>(width) * 4);
        }
    };
    if (frame.partial && same_size) {
        for (const auto& area : frame.damage) {
            const int x0 = std::clamp(static_cast<int>(std::floor(area.origin.x)), 0, frame.width);
            const int y0 = std::clamp(static_cast<int>(std::floor(area.origin.y)), 0, frame.height);
            const int x1 = std::clamp(static_cast<int>(std::ceil(area.origin.x + area.size.width)), 0, frame.width);
            const int y1 = std::clamp(static_cast<int>(std::ceil(area.origin.y + area.size.height)), 0, frame.height);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            copy_rows(x0, y0, x1 - x0, y1 - y0);
            if (auto put_done = put(x0, y0, x1 - x0, y1 - y0); !put_done) {
                return put_done;
            }
        }
        return x11_flush(connection_.get());
    }
    copy_rows(0, 0, frame.width, frame.height);
    if (auto put_done = put(0, 0, frame.width, frame.height); !put_done) {
        return put_done;
    }
    return x11_flush(connection_.get());
}

std::expected<void, kelv::Error> ShmPresenter::repaint() {
    if (pixels_ == nullptr || width_ == 0) {
        return {};
    }
    if (auto put_done = put(0, 0, width_, height_); !put_done) {
        return put_done;
    }
    return x11_flush(connection_.get());
}

std::expected<void, kelv::Error> ShmPresenter::put(int x, int y, int width, int height) {
    xcb_connection_t* c = connection_.get();
    const auto full_width = static_cast<std::uint16_t>(width_);
    if (path_ == Path::shm) {
        xcb_shm_put_image(c, window_, gc_, full_width, static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(x),
                          static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        put_pending_ = true;
        return {};
    }
    // PutImage has no source offset: send whole rows of the area in strips
    // that fit the server's request size.
    const std::size_t max_bytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
    const std::size_t strip_row = static_cast<std::size_t>(width) * 4;
    const int rows_per_strip = std::max(1, static_cast<int>(max_bytes / std::max<std::size_t>(strip_row, 1)));
    std::vector<std::uint8_t> strip;
    for (int row = y; row < y + height; row += rows_per_strip) {
        const int rows = std::min(rows_per_strip, y + height - row);
        const std::uint8_t* data = nullptr;
        if (x == 0 && width == width_) {
            data = pixels_ + static_cast<std::size_t>(row) * strip_row;
        } else {
            strip.resize(strip_row * static_cast<std::size_t>(rows));
            for (int r = 0; r < rows; ++r) {
                std::memcpy(strip.data() + static_cast<std::size_t>(r) * strip_row,
                            pixels_ + (static_cast<std::size_t>(row + r) * static_cast<std::size_t>(width_) +
                                       static_cast<std::size_t>(x)) * 4,
                            strip_row);
            }
            data = strip.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x), static_cast<std::int16_t>(row), 0,
                      depth_, static_cast<std::uint32_t>(strip_row * static_cast<std::size_t>(rows)), data);
    }
    return {};
}

std::expected<void, kelv::Error> ShmPresenter::finish() {
    if (!put_pending_) {
        return {};
    }
    put_pending_ = false;
    // Requests run in order: once this answers, the server is done with the segment.
    auto reply = x11_reply(connection_.get(), xcb_get_input_focus(connection_.get()), xcb_get_input_focus_reply,
                           "X11 GetInputFocus failed.");
    if (!reply) {
        return std::unexpected(reply.error());
    }
    return {};
}

} // namespace kelv::linux_platform

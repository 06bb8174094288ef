// Puts kelv's finished frames on an X11 window. There is no GPU here: kelv
// paints each frame in place in a shared-memory image the server reads
// directly (MIT-SHM), or in the presenter's own block, sent in PutImage
// requests when shared memory is missing (a remote server, or the extension
// turned off). A frame painted elsewhere is copied in first.
#pragma once

#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <cstdint>
#include <expected>
#include <vector>

#include "kelv/platform/error.h"
#include "kelv/platform/platform_window.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {

// Both paths send 32 bits a pixel; wider frames than this are refused by the
// window's size hints.
inline constexpr int largest_frame_side = 16384;

class ShmPresenter {
public:
    enum class Path { shm, put_image };

    // Uses shared memory when `allow_shm` and the server offers it.
    static std::expected<ShmPresenter, kelv::Error> create(XcbConnection connection, xcb_window_t window,
                                                           std::uint8_t depth, bool allow_shm);
    ShmPresenter(ShmPresenter&& other) noexcept;
    ShmPresenter& operator=(ShmPresenter&& other) noexcept;
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;
    ~ShmPresenter();

    Path path() const { return path_; }
    // The image the server is shown from (tests).
    const std::uint8_t* image() const { return pixels_; }
    // The image the server is shown, sized for a frame of `width` x
    // `height`, once the server has read the last frame from it: kelv paints
    // the next frame there in place.
    std::expected<kelv::FrameTarget, kelv::Error> target(int width, int height);
    // Copies the frame's changed rows (unless it was painted in the image
    // itself) and shows them; the last frame is kept so an exposed window can
    // be repainted without asking kelv.
    std::expected<void, kelv::Error> present(const kelv::FrameBuffer& frame);
    // Shows the kept frame again (after Expose).
    std::expected<void, kelv::Error> repaint();
    // Waits until the server has read the last frame.
    std::expected<void, kelv::Error> finish();

private:
    ShmPresenter() = default;
    void release();
    std::expected<void, kelv::Error> ensure_capacity(int width, int height);
    std::expected<void, kelv::Error> put(int x, int y, int width, int height);

    XcbConnection connection_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 24;
    Path path_ = Path::put_image;
    // Shared segment (SHM) or plain memory (PutImage), stride width * 4.
    std::uint8_t* pixels_ = nullptr;
    std::vector<std::uint8_t> local_;
    std::size_t capacity_ = 0;
    xcb_shm_seg_t segment_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool put_pending_ = false;
};

} // namespace kelv::linux_platform

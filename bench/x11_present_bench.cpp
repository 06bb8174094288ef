// Presenting one 1280x800 frame on an X11 window, through MIT-SHM and through
// plain PutImage requests, on a private Xvfb started for the run. A frame
// counts as presented once the server has read all of its pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/private_x_server.h"
#include "linux/x11/connection.h"
#include "linux/x11/shm_presenter.h"

namespace {

using kelv::linux_platform::ShmPresenter;

void present_frame(benchmark::State& state, bool shm) {
    static vorna::bench::PrivateXServer server;
    if (!server.display()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    auto connection = kelv::linux_platform::adopt_xcb_connection(xcb_connect(server.display()->c_str(), nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c) != 0) {
        state.SkipWithError(("cannot connect to " + *server.display()).c_str());
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr int width = 1280;
    constexpr int height = 800;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    auto presenter = ShmPresenter::create(connection, window, screen->root_depth, shm);
    if (!presenter || presenter->path() != (shm ? ShmPresenter::Path::shm : ShmPresenter::Path::put_image)) {
        state.SkipWithError(presenter ? "the presenter could not take the asked path" : presenter.error().chain().c_str());
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        // A different frame each time, as after a scroll.
        std::fill(pixels.begin(), pixels.begin() + width * 4, ++shade);
        kelv::FrameBuffer frame{width, height, width * 4, pixels.data()};
        if (!presenter->present(frame) || !presenter->finish()) {
            state.SkipWithError("presenting failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}

void BM_X11PresentFrameShm(benchmark::State& state) { present_frame(state, true); }
void BM_X11PresentFramePutImage(benchmark::State& state) { present_frame(state, false); }

BENCHMARK(BM_X11PresentFrameShm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11PresentFramePutImage)->Unit(benchmark::kMillisecond);

} // namespace

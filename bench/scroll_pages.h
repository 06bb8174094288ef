// Scrolling a list a page a frame, as a user flicking through it does.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "kelv/testing/test_app.h"

namespace vorna::bench {

// Each iteration scrolls the list under `inside` by a page and draws the
// frame; every 300 pages it turns back, so every frame builds new rows.
inline void scroll_by_pages(benchmark::State& state, kelv::TestApp& t, kelv::WindowId window, kelv::Point inside,
                            float page) {
    float direction = 1;
    std::size_t pages = 0;
    for (auto _ : state) {
        t.scroll(window, inside, kelv::ScrollDelta::pixels(0, -direction * page));
        t.run_until_parked();
        if (++pages % 300 == 0) direction = -direction;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace vorna::bench

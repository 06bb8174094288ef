// The hover preview of a video tile: the main thread's time for one tick
// while the tile plays (the tick and the redraw of the 1280 x 800 window it
// asks for; and the tick without the redraw), and how many
// pictures a second reach the tile, beside the playback engine polled on
// its own at the same period (what any other player of the clip would get).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/made_fixtures.h"
#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/media/ffmpeg_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/hover_preview.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorna;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Disk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// Pictures a second from the engine polled every 40 ms until it ends.
double engine_cadence(const std::string& clip) {
    auto playing = platform::playback::start_playback({.path = clip,
                                                       .ffmpeg = fs::path("/usr/bin/ffmpeg"),
                                                       .cancel = std::make_shared<std::atomic<bool>>(false),
                                                       .token = platform::StopToken::new_linked(nullptr),
                                                       .is_video = true,
                                                       .silent = true});
    if (!playing) return 0;
    platform::playback::SharedFrame last;
    int pictures = 0;
    const Clock::time_point start = Clock::now();
    for (Clock::time_point next = start; !(*playing)->status().ended;) {
        next += ui::hover_tick_period;
        std::this_thread::sleep_until(next);
        if (auto frame = (*playing)->current_frame(); frame && frame != last) {
            last = frame;
            ++pictures;
        }
    }
    return pictures / (ms_since(start) / 1000);
}

void BM_HoverTickWhileTheTilePlays(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-hover-bench");
    const std::string clip = (folder / "clip.mp4").string();
    std::vector<std::string> make = platform::make_test_video_args(8, clip);
    make.insert(make.begin(), "/usr/bin/ffmpeg");
    if (bench::run_to_end(make) != 0) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state) {
        kelv::TestApp t;
        auto disk = std::make_shared<Disk>();
        ui::ExplorerServices services;
        services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
        auto view = t.app().new_entity<ui::ExplorerView>([&](ui::ExplorerView::Cx& cx) {
            return ui::ExplorerView::make({.folder = folder.string()}, services, cx);
        });
        t.open_view({1280, 800}, view);
        t.run_until_parked();
        // The app's answer to where FFmpeg is, as its lookup would give it.
        ui::ffmpeg_availability(t.app()).update(t.app(), [](ui::FfmpegAvailability& answer, auto&) {
            answer = {.tools = platform::FfmpegPaths{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"}, .answered = true};
        });
        view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            v.dispatch(core::ScreenCommand{core::ScreenCommand::SetViewMode{core::ViewMode::gallery}}, cx);
            seek_hover_preview(v, clip, true, 8, cx);
        });
        t.advance_clock(ui::hover_dwell_time); // the dwell, then the engine opens
        t.run_until_parked();

        // The loop's own timer waits on the test clock; these ticks stand for it, every 40 ms.
        std::vector<double> ticks;
        std::vector<double> tick_alone;
        std::shared_ptr<const platform::playback::VideoFrame> last;
        int pictures = 0;
        const Clock::time_point start = Clock::now();
        bool playing = true;
        for (Clock::time_point next = start; playing;) {
            next += ui::hover_tick_period;
            std::this_thread::sleep_until(next);
            const Clock::time_point tick = Clock::now();
            view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
                hover_tick(v, cx);
                playing = hover_state(v).engine != nullptr;
            });
            tick_alone.push_back(ms_since(tick));
            t.run_until_parked(); // the redraw the tick asked for
            ticks.push_back(ms_since(tick));
            const auto& shown = view.read(t.app()).hover_preview_state->frame;
            if (shown && shown != last) {
                last = shown;
                ++pictures;
            }
        }
        const double seconds = ms_since(start) / 1000;
        std::ranges::sort(ticks);
        double total = 0;
        for (double ms : ticks) total += ms;
        state.SetIterationTime(total / 1000);
        state.counters["tick_ms_mean"] = total / static_cast<double>(ticks.size());
        state.counters["tick_ms_p95"] = ticks[ticks.size() * 95 / 100];
        double alone = 0;
        for (double ms : tick_alone) alone += ms;
        state.counters["tick_without_redraw_ms_mean"] = alone / static_cast<double>(tick_alone.size());
        state.counters["tile_pictures_per_s"] = pictures / seconds;
        state.counters["engine_pictures_per_s"] = engine_cadence(clip);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_HoverTickWhileTheTilePlays)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

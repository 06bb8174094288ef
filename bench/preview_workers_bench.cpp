// The preview workers beside plain loops in the same run: the thumbnails of
// the tiles in view among 500 photos of 4000 x 3000 (the listing's store and
// its three workers) beside the same decodes on one thread; 200 video
// lengths through the length store beside a shell loop of ffprobe over the
// same files. The fixtures are made here, by ffmpeg.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/made_fixtures.h"
#include "core/thumbnails/thumbnail_cache.h"
#include "platform/engines/media_engines.h"
#include "ui/listing/thumbnail_workers.h"
#include "ui/listing/video_durations.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorna;

// The icons grid of a 1180 x 760 window shows four columns of five rows,
// tiles drawn at 240 logical pixels.
constexpr int photos = 500;
constexpr int tiles_in_view = 20;
constexpr float tile_display_size = 240;

void BM_VisibleThumbnailsBesideOneThread(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-thumbs-bench");
    // Five distinct photos, each under 100 names (hard links: 500 photos
    // without 500 encodes or the disk they would take).
    std::vector<std::string> paths;
    for (int source = 0; source < 5; ++source) {
        const fs::path original = folder / ("source" + std::to_string(source) + ".jpg");
        bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1", "-vf",
             "hue=h=" + std::to_string(source * 60), "-frames:v", "1", "-q:v", "3", original.string()});
        for (int i = source; i < photos; i += 5) {
            const fs::path name = folder / ("photo-" + std::to_string(1000 + i) + ".jpg");
            fs::create_hard_link(original, name);
        }
    }
    for (int i = 0; i < photos; ++i) paths.push_back((folder / ("photo-" + std::to_string(1000 + i) + ".jpg")).string());
    const std::uint32_t px = ui::thumbnail_bucket(tile_display_size);

    for (auto _ : state) {
        double workers = 0;
        double one_thread = 0;
        std::size_t made = 0;
        for (int round = 0; round < 3; ++round) {
            // A fresh store without a disk cache: every tile in view is decoded.
            ui::ThumbnailWorkers store(ui::ThumbnailWorkers::Options{});
            const auto start = Clock::now();
            for (int i = 0; i < tiles_in_view; ++i) (void)store.request({paths[i], px, std::uint64_t(round) + 1});
            store.wait_idle();
            workers += bench::seconds_since(start);
            for (int i = 0; i < tiles_in_view; ++i) made += store.request({paths[i], px, std::uint64_t(round) + 1}) ? 1 : 0;

            const auto loop_start = Clock::now();
            for (int i = 0; i < tiles_in_view; ++i) {
                benchmark::DoNotOptimize(core::make_thumbnail({.path = paths[i], .size = px, .cache_folder = ""}));
            }
            one_thread += bench::seconds_since(loop_start);
        }
        state.counters["thumbnails"] = static_cast<double>(made);
        bench::report_beside(state, workers, "workers_s", one_thread, "one_thread_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_VisibleThumbnailsBesideOneThread)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int videos = 200;

void BM_VideoLengthsBesideAnFfprobeLoop(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-durations-bench");
    // Twenty encodes, each under ten names.
    std::vector<std::string> paths;
    for (int source = 0; source < 20; ++source) {
        const fs::path original = folder / ("source" + std::to_string(source) + ".mp4");
        bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=size=320x180:rate=10:duration=" + std::to_string(2 + source % 3), original.string()});
        for (int copy = 0; copy < videos / 20; ++copy) {
            paths.push_back((folder / ("clip-" + std::to_string(source) + "-" + std::to_string(copy) + ".mp4")).string());
            fs::create_hard_link(original, paths.back());
        }
    }
    const platform::FfmpegPaths tools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};
    // The store's own command line, from one shell loop.
    std::string script = "for f do /usr/bin/ffprobe -v error -protocol_whitelist file,pipe -f mov -show_entries "
                         "format=duration:stream=codec_type,duration,index:stream_disposition=default -of json "
                         "\"$f\" >/dev/null 2>&1; done";
    std::vector<std::string> shell = {"sh", "-c", script, "sh"};
    shell.insert(shell.end(), paths.begin(), paths.end());

    for (auto _ : state) {
        double ours = 0;
        double loop = 0;
        std::size_t known = 0;
        for (int round = 0; round < 3; ++round) {
            ui::VideoDurations store(ui::VideoDurations::Options{.probe = ui::probe_video_length});
            const auto start = Clock::now();
            // As a scrolling listing asks: a screenful at a time, within the queue's bound.
            for (std::size_t first = 0; first < paths.size(); first += 100) {
                for (std::size_t i = first; i < std::min(paths.size(), first + 100); ++i) (void)store.request(paths[i], 1.0, tools);
                store.wait_idle();
            }
            ours += bench::seconds_since(start);
            for (const std::string& path : paths) known += store.request(path, 1.0, tools) ? 1 : 0;
            const auto shell_start = Clock::now();
            bench::run_to_end(shell);
            loop += bench::seconds_since(shell_start);
        }
        state.counters["known"] = static_cast<double>(known);
        bench::report_beside(state, ours, "ours_s", loop, "shell_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_VideoLengthsBesideAnFfprobeLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

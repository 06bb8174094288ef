// The search's media player while a video plays on the silent clock: the
// main thread's share of one 40 ms poll (status, the new picture made into
// an image, and the frame that rebuilds the stage's Cairo surface from it),
// and the processor time of a whole playback beside `ffmpeg -re -i clip -f
// null -` decoding the same clip at its own pace.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kelv/testing/test_app.h"
#include "ui/player/media_player.h"

namespace bench_media_player {

using namespace vorna;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A test picture with a tone, encoded as the machine's ffmpeg does it.
fs::path make_clip(int seconds) {
    static fs::path folder = [] {
        char name[] = "/tmp/vorna-player-bench-XXXXXX";
        return fs::path(::mkdtemp(name));
    }();
    const fs::path clip = folder / ("clip-" + std::to_string(seconds) + ".mp4");
    if (fs::exists(clip)) return clip;
    const std::string command = "/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=" +
                                std::to_string(seconds) + " -f lavfi -i sine=frequency=440:duration=" +
                                std::to_string(seconds) + " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
                                clip.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return clip;
}

double cpu_seconds(int who) {
    rusage use{};
    ::getrusage(who, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

struct PlayerWindow {
    kelv::TestApp t;
    kelv::Entity<ui::MediaPlayer> player;
    kelv::WindowId window{};

    explicit PlayerWindow(const fs::path& clip) {
        player = t.app().new_entity<ui::MediaPlayer>([&](ui::MediaPlayer::Cx& cx) {
            ui::MediaPlayer opened = ui::MediaPlayer::open({.path = clip.string(), .kind = core::MediaKind::Video},
                                                                nullptr, uikit::Palette::for_mode(false),
                                                                core::UiLanguage::English, {}, std::nullopt, cx);
            opened.ffmpeg = "/usr/bin/ffmpeg";
            opened.silent = true;
            return opened;
        });
        // The width of a search pane beside the sidebar.
        window = t.open_view({660, 400}, player);
        player.update(t.app(), [&](ui::MediaPlayer& p, ui::MediaPlayer::Cx&) { p.window = window; });
        player.update(t.app(), [](ui::MediaPlayer& p, ui::MediaPlayer::Cx& cx) {
            p.apply_command(core::PlayerCommand::Toggle, 0, cx);
        });
        t.run_until_parked(); // the start, on this thread
    }
    bool playing() { return player.read(t.app()).engine != nullptr; }
};

void BM_MediaPlayerPollWithNewPicture(benchmark::State& state) {
    const fs::path clip = make_clip(30);
    if (clip.empty()) return state.SkipWithError("no clip");
    PlayerWindow w(clip);
    if (!w.playing()) return state.SkipWithError("the playback did not start");
    std::int64_t pictures = 0;
    std::chrono::duration<double, std::milli> poll_time{0}, draw_time{0}, same_picture_draw_time{0};
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(40ms); // the next picture falls due
        const auto before = w.player.read(w.t.app()).picture;
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        w.player.update(w.t.app(), [](ui::MediaPlayer& p, ui::MediaPlayer::Cx& cx) { (void)p.poll_playback(cx); });
        const auto polled = std::chrono::steady_clock::now();
        w.t.run_until_parked(); // the frame that draws the new picture
        const auto drawn = std::chrono::steady_clock::now();
        state.PauseTiming();
        poll_time += polled - started;
        if (w.player.read(w.t.app()).picture != before) {
            ++pictures;
            draw_time += drawn - polled;
        } else {
            same_picture_draw_time += drawn - polled;
        }
        if (!w.playing()) state.SkipWithError("the clip ended");
        state.ResumeTiming();
    }
    state.counters["poll_ms"] = poll_time.count() / static_cast<double>(state.iterations());
    // The frame after a poll that brought a new picture, and after one that did not.
    state.counters["draw_ms"] = pictures > 0 ? draw_time.count() / static_cast<double>(pictures) : 0;
    const auto others = static_cast<double>(state.iterations()) - static_cast<double>(pictures);
    state.counters["same_picture_draw_ms"] = others > 0 ? same_picture_draw_time.count() / others : 0;
    state.counters["new_pictures"] = benchmark::Counter(static_cast<double>(pictures) / static_cast<double>(state.iterations()));
}

// Argument: the clip's length in seconds.
void BM_MediaPlayerPlaybackBesideFfmpeg(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path clip = make_clip(seconds);
    if (clip.empty()) return state.SkipWithError("no clip");
    double player_cpu = 0;
    double player_children_cpu = 0;
    double ffmpeg_cpu = 0;
    for (auto _ : state) {
        const double self_before = cpu_seconds(RUSAGE_SELF);
        const double children_before = cpu_seconds(RUSAGE_CHILDREN);
        {
            PlayerWindow w(clip);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * 3);
            // The poll task's 40 ms, on the real clock, with each frame drawn.
            while (w.playing() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(40ms);
                w.t.advance_clock(40ms);
                w.t.run_until_parked();
            }
        }
        // The decoding children end with the playback; their time counts once they are reaped.
        std::this_thread::sleep_for(1s);
        const double children = cpu_seconds(RUSAGE_CHILDREN) - children_before;
        player_cpu += cpu_seconds(RUSAGE_SELF) - self_before + children;
        player_children_cpu += children;

        const double ffmpeg_before = cpu_seconds(RUSAGE_CHILDREN);
        const std::string command = "/usr/bin/ffmpeg -v error -re -i '" + clip.string() + "' -f null -";
        if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        ffmpeg_cpu += cpu_seconds(RUSAGE_CHILDREN) - ffmpeg_before;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["player_cpu_s"] = player_cpu / runs;
    state.counters["decoders_cpu_s"] = player_children_cpu / runs; // the playback's ffmpeg children, within player_cpu_s
    state.counters["own_cpu_s"] = (player_cpu - player_children_cpu) / runs; // this process: the window and the readers
    state.counters["ffmpeg_cpu_s"] = ffmpeg_cpu / runs;
    state.counters["ratio"] = ffmpeg_cpu > 0 ? player_cpu / ffmpeg_cpu : 0;
}

BENCHMARK(BM_MediaPlayerPollWithNewPicture)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MediaPlayerPlaybackBesideFfmpeg)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace bench_media_player

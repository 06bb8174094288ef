// The media tools and the playback beside plain programs in the same run:
// preparing a run copy of two 80 MB programs beside cp and sha256sum of the
// same files; 200 probes and 200 small frames over 20 videos beside the same
// command lines from one shell loop; the built-in decoder beside ffmpeg; the
// processor time of playing a video beside ffmpeg reading it in real time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/made_fixtures.h"
#include "core/digest/sha256.h"
#include "platform/engines/media_engines.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "platform/playback/audio_decoder.h"
#include "platform/playback/playback_start.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorna;

void BM_RunCopyBesideCpAndSha256sum(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-run-copy-bench");
    const fs::path install = folder / "install";
    const fs::path home = folder / "home";
    fs::create_directories(install);
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    std::vector<std::string> digests;
    std::vector<core::FfmpegManifestFile> files;
    std::mt19937_64 random(7);
    for (const char* name : {"LICENSE.txt", "ffmpeg", "ffprobe"}) {
        std::string bytes(std::string_view(name) == "LICENSE.txt" ? 4096 : 80u << 20, '\0');
        for (auto& byte : bytes) byte = static_cast<char>(random());
        std::ofstream(install / name, std::ios::binary) << bytes;
        digests.push_back(core::sha256_hex(bytes));
        files.push_back({.name = name, .size = bytes.size(), .executable = std::string_view(name) != "LICENSE.txt"});
    }
    for (std::size_t i = 0; i < files.size(); ++i) files[i].sha256 = digests[i];
    const core::FfmpegManifest manifest{.platform = "linux-x64", .files = files};

    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        platform::FfmpegRunCopies copies({.finished = [&](std::uint64_t) {
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        }});
        const auto start = Clock::now();
        (void)copies.check_installed(install, manifest);
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return finished; });
        }
        const double ours = bench::seconds_since(start);
        if (!copies.check_installed(install, manifest)) state.SkipWithError("the run copy failed");
        copies.remove_all();

        const auto tool_start = Clock::now();
        for (const char* name : {"LICENSE.txt", "ffmpeg", "ffprobe"}) {
            const std::string from = (install / name).string();
            const std::string to = (folder / name).string();
            bench::run_to_end({"cp", from, to});
            bench::run_to_end({"sh", "-c", "sha256sum \"$0\" > /dev/null", to});
        }
        const double tools = bench::seconds_since(tool_start);
        bench::report_beside(state, ours, "ours_s", tools, "cp_sha256sum_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RunCopyBesideCpAndSha256sum)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProbesAndFramesBesideAShellLoop(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-media-bench");
    std::vector<std::string> videos;
    for (int i = 0; i < 20; ++i) {
        videos.push_back((folder / ("clip" + std::to_string(i) + ".mp4")).string());
        bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=size=320x180:rate=10:duration=" + std::to_string(2 + i % 3), "-c:v", "libx264", "-pix_fmt",
             "yuv420p", videos.back()});
    }
    const platform::FfmpegMediaTools tools(platform::FfmpegPaths{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"});
    // The same command lines, one after the other, from a shell: one loop
    // over the 20 videos, run after each of our rounds so both see the same
    // machine.
    std::string script;
    auto quoted = [](const std::string& arg) { return "'" + arg + "'"; };
    for (const auto& video : videos) {
        script += "/usr/bin/ffprobe -v error -protocol_whitelist file,pipe -f mov -show_entries "
                  "format=duration:stream=codec_type,duration,index:stream_disposition=default -of json " +
                  quoted(video) + " >/dev/null 2>&1\n";
        script += "/usr/bin/ffmpeg";
        for (const auto& arg : platform::still_frame_args(video, true, "mov", 1.0)) {
            script += ' ';
            script += quoted(arg);
        }
        script += " >/dev/null 2>&1\n";
    }
    const fs::path loop = folder / "loop.sh";
    std::ofstream(loop) << script;

    for (auto _ : state) {
        double ours = 0;
        double shell = 0;
        std::size_t frames = 0;
        for (int round = 0; round < 10; ++round) {
            const auto start = Clock::now();
            for (const auto& video : videos) {
                benchmark::DoNotOptimize(tools.probe(video));
                if (tools.frame_rgb(video, 1.0)) ++frames;
            }
            ours += bench::seconds_since(start);
            const auto shell_start = Clock::now();
            bench::run_to_end({"sh", loop.string()});
            shell += bench::seconds_since(shell_start);
        }
        state.counters["frames"] = static_cast<double>(frames);
        bench::report_beside(state, ours, "ours_s", shell, "shell_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ProbesAndFramesBesideAShellLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

double process_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A 10-minute MP3 through the built-in decoder with no clock, beside ffmpeg
// decoding it to the same form.
void BM_BuiltinDecoderBesideFfmpeg(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-decoder-bench");
    const std::string mp3 = (folder / "long.mp3").string();
    bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=600", "-ac", "2",
         "-c:a", "libmp3lame", mp3});
    for (auto _ : state) {
        const auto start = Clock::now();
        auto decoder = platform::playback::BuiltinDecoder::open(
            base::UniqueFd(::open(mp3.c_str(), O_RDONLY | O_CLOEXEC)), "mp3", 0);
        if (!decoder) state.SkipWithError("the decoder refused the file");
        // A ring too big to fill: the decoder never waits for an output.
        platform::playback::PlaybackShared shared(std::uint64_t{1} << 40);
        std::thread drain([&] {
            while (!shared.audio_done) {
                {
                    std::lock_guard lock(shared.ring_mutex);
                    shared.ring.clear();
                }
                std::this_thread::yield();
            }
        });
        platform::playback::run_decoder(std::move(decoder), shared, 48'000, 2);
        drain.join();
        const double ours = bench::seconds_since(start);
        const auto tool_start = Clock::now();
        bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-i", mp3, "-f", "f32le", "-ar", "48000", "-ac", "2", "-y",
             "/dev/null"});
        const double tool = bench::seconds_since(tool_start);
        state.counters["samples"] = double(shared.decoded_samples.load());
        bench::report_beside(state, ours, "ours_s", tool, "ffmpeg_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_BuiltinDecoderBesideFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Processor time of 30 s of video on the silent clock (this process and its
// ffmpeg children), beside ffmpeg reading the same file at its own rate.
void BM_VideoPlaybackProcessorTime(benchmark::State& state) {
    const fs::path folder = bench::fresh_bench_folder("vorna-video-bench");
    const std::string clip = (folder / "clip.mp4").string();
    bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30:duration=30",
         "-f", "lavfi", "-i", "sine=duration=30", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
         clip});
    for (auto _ : state) {
        const double before = process_seconds(RUSAGE_SELF) + process_seconds(RUSAGE_CHILDREN);
        {
            auto cancel = std::make_shared<std::atomic<bool>>(false);
            auto playing = platform::playback::start_playback({.path = clip,
                                                               .ffmpeg = fs::path("/usr/bin/ffmpeg"),
                                                               .cancel = cancel,
                                                               .token = platform::StopToken::new_linked(nullptr),
                                                               .is_video = true,
                                                               .silent = true});
            if (!playing) {
                state.SkipWithError("the playback did not start");
                break;
            }
            while (!(*playing)->status().ended) std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        // The reaper has the children; their time counts once they are waited for.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double ours = process_seconds(RUSAGE_SELF) + process_seconds(RUSAGE_CHILDREN) - before;
        const double tool_before = process_seconds(RUSAGE_CHILDREN);
        bench::run_to_end({"/usr/bin/ffmpeg", "-v", "error", "-re", "-i", clip, "-f", "null", "-"});
        const double tool = process_seconds(RUSAGE_CHILDREN) - tool_before;
        bench::report_beside(state, ours, "ours_cpu_s", tool, "ffmpeg_cpu_s");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_VideoPlaybackProcessorTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

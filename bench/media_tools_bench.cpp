// The media tools beside plain programs in the same run: preparing a run copy
// of two 80 MB programs beside cp and sha256sum of the same files, and 200
// probes and 200 small frames over 20 videos beside the same command lines
// from one shell loop.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/digest/sha256.h"
#include "platform/engines/media_engines.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/media/ffmpeg_run_copies.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorna;

fs::path bench_folder(std::string_view name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

int run(const std::vector<std::string>& argv) {
    std::vector<char*> list;
    for (const auto& arg : argv) list.push_back(const_cast<char*>(arg.c_str()));
    list.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_RunCopyBesideCpAndSha256sum(benchmark::State& state) {
    const fs::path folder = bench_folder("vorna-run-copy-bench");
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
        const double ours = seconds_since(start);
        if (!copies.check_installed(install, manifest)) state.SkipWithError("the run copy failed");
        copies.remove_all();

        const auto tool_start = Clock::now();
        for (const char* name : {"LICENSE.txt", "ffmpeg", "ffprobe"}) {
            const std::string from = (install / name).string();
            const std::string to = (folder / name).string();
            run({"cp", from, to});
            run({"sh", "-c", "sha256sum \"$0\" > /dev/null", to});
        }
        const double tools = seconds_since(tool_start);
        state.SetIterationTime(ours);
        state.counters["ours_s"] = ours;
        state.counters["cp_sha256sum_s"] = tools;
        state.counters["ratio"] = ours / tools;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RunCopyBesideCpAndSha256sum)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProbesAndFramesBesideAShellLoop(benchmark::State& state) {
    const fs::path folder = bench_folder("vorna-media-bench");
    std::vector<std::string> videos;
    for (int i = 0; i < 20; ++i) {
        videos.push_back((folder / ("clip" + std::to_string(i) + ".mp4")).string());
        run({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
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
        for (const auto& arg : platform::still_frame_args(video, true, "mov", 1.0)) script += " " + quoted(arg);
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
            ours += seconds_since(start);
            const auto shell_start = Clock::now();
            run({"sh", loop.string()});
            shell += seconds_since(shell_start);
        }
        state.SetIterationTime(ours);
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["ours_s"] = ours;
        state.counters["shell_s"] = shell;
        state.counters["ratio"] = ours / shell;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ProbesAndFramesBesideAShellLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

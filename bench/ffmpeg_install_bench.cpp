// Downloads through the curl runner and the FFmpeg install, each beside the
// plain tools doing the same work in the same run: a 256 MiB file fetched by
// the runner and by `curl -o /dev/null`; an FFmpeg build archive of about
// 100 MB installed, and fetched by curl, hashed by `sha256sum` and unpacked
// by `tar -xJf`. Both come over loopback HTTPS from `openssl s_server`. A
// third download, curl into a pipe that is only drained, shows what reading
// curl's output costs by itself.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "bench/loopback_tls_server.h"
#include "core/digest/sha256.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/curl_download.h"
#include "platform/media/ffmpeg_install.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "platform/mounts/child_process.h"

namespace bench_ffmpeg_install {

using namespace vorna;
namespace fs = std::filesystem;

constexpr std::size_t download_bytes = std::size_t{256} << 20;
const std::string top = "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1";
const std::string archive_name = top + ".tar.xz";

platform::Deadline minutes(int count) { return std::chrono::steady_clock::now() + std::chrono::minutes(count); }

// Program-like bytes: two blocks in three do not compress, the third is made
// of a few hundred repeated words, as machine code and tables are.
std::string program_bytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> words(512);
    for (auto& word : words) word = random();
    std::string bytes(size, '\0');
    for (std::size_t at = 0, block = 0; at < size; at += 4096, ++block) {
        for (std::size_t i = at; i + 8 <= std::min(size, at + 4096); i += 8) {
            const std::uint64_t word = block % 3 == 2 ? words[random() % words.size()] : random();
            std::memcpy(bytes.data() + i, &word, 8);
        }
    }
    return bytes;
}

struct Fixture {
    fs::path folder;
    bench::LoopbackTlsServer https;
    std::deque<std::string> texts;
    std::vector<core::FfmpegManifestFile> files;
    core::FfmpegManifest manifest;
    std::uint64_t archive_size = 0;

    std::string_view keep(std::string text) { return texts.emplace_back(std::move(text)); }

    Fixture() {
        char name[] = "/tmp/vorna-ffmpeg-bench-XXXXXX";
        folder = ::mkdtemp(name);
        const fs::path served = folder / "served";
        fs::create_directories(served);
        std::ofstream(served / "big.bin", std::ios::binary) << program_bytes(download_bytes, 1);

        const fs::path bin = folder / "tree" / top / "bin";
        fs::create_directories(bin);
        const std::pair<std::string, std::string> build[] = {
            {"LICENSE.txt", "FFmpeg benchmark build.\n"},
            {"bin/ffmpeg", program_bytes(std::size_t{120} << 20, 2)},
            {"bin/ffprobe", program_bytes(std::size_t{30} << 20, 3)},
        };
        for (const auto& [path, content] : build) {
            std::ofstream(folder / "tree" / top / path, std::ios::binary) << content;
            const std::string installed = fs::path(path).filename().string();
            files.push_back({.archive_path = keep(top + "/" + path),
                             .name = keep(installed),
                             .sha256 = keep(core::sha256_hex(content)),
                             .size = content.size(),
                             .executable = installed != "LICENSE.txt"});
        }
        const std::string archive = (served / archive_name).string();
        (void)platform::run_captured({.argv = {"tar", "-cf", archive, "-I", "xz -T3 -1", "-C",
                                               (folder / "tree").string(), top}},
                                     minutes(10));
        std::ifstream in(archive, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        archive_size = bytes.size();
        manifest = {.platform = "linux-x64",
                    .archive_name = archive_name,
                    .archive_sha256 = keep(core::sha256_hex(bytes)),
                    .files = files,
                    .archive_size = bytes.size()};

        https.start(served, folder);

        fs::create_directories(folder / "home");
        ::chmod((folder / "home").c_str(), 0700);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("VORNA_DATA_DIR", (folder / "data").c_str(), 1);
    }
    ~Fixture() {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::string url(std::string_view path) const { return https.url(path); }
};

Fixture& fixture() {
    static Fixture once;
    return once;
}

void BM_CurlRunnerDownload256MiB(benchmark::State& state) {
    Fixture& f = fixture();
    base::UniqueFd sink(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        core::Sha256 hash;
        auto digest = platform::run_curl_download({.url = f.url("big.bin"),
                                                   .output = sink.get(),
                                                   .expected_size = download_bytes,
                                                   .hash = &hash,
                                                   .cancel = &cancel,
                                                   .progress = {}});
        if (!digest) state.SkipWithError(digest.error().message.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * download_bytes));
}
BENCHMARK(BM_CurlRunnerDownload256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainCurlDownload256MiB(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto run = platform::run_captured(
            {.argv = {"/usr/bin/curl", "--disable", "--fail", "--silent", "-o", "/dev/null", f.url("big.bin")}},
            minutes(5));
        if (!run || run->status != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * download_bytes));
}
BENCHMARK(BM_PlainCurlDownload256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of any reader of curl's output: the same download into a pipe
// of 1 MiB that is only drained, neither hashed nor written.
void BM_PlainCurlIntoAPipe256MiB(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        auto child = platform::ChildProcess::start(
            {.argv = {"/usr/bin/curl", "--disable", "--fail", "--silent", "--output", "-", f.url("big.bin")},
             .error = platform::ChildStart::Stream::null});
        if (!child) {
            state.SkipWithError("curl failed");
            break;
        }
        (void)::fcntl(child->output().get(), F_SETPIPE_SZ, 1 << 20);
        while (::read(child->output().get(), buffer.data(), buffer.size()) > 0) {
        }
        if (child->wait_until(minutes(1)) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * download_bytes));
}
BENCHMARK(BM_PlainCurlIntoAPipe256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FfmpegInstallOfA100MBArchive(benchmark::State& state) {
    Fixture& f = fixture();
    std::atomic<bool> cancel{false};
    const fs::path install = platform::tool_install_dir(f.folder / "data", platform::ffmpeg_tool_name,
                                                        platform::ffmpeg_build_version);
    for (auto _ : state) {
        auto placed = platform::install_ffmpeg_into({.install_folder = install,
                                                     .manifest = &f.manifest,
                                                     .base_addresses = {f.url("")},
                                                     .curl = platform::curl_candidates,
                                                     .cancel = &cancel,
                                                     .progress = {}});
        if (!placed) state.SkipWithError(placed.error().text.c_str());
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(install, error);
        state.ResumeTiming();
    }
    state.counters["archive_MB"] = static_cast<double>(f.archive_size) / 1e6;
}
BENCHMARK(BM_FfmpegInstallOfA100MBArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurlShaTarOfA100MBArchive(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string file = (f.folder / "plain.tar.xz").string();
    const std::string out = (f.folder / "plain").string();
    for (auto _ : state) {
        fs::create_directories(out);
        auto a = platform::run_captured(
            {.argv = {"/usr/bin/curl", "--disable", "--fail", "--silent", "-o", file, f.url(archive_name)}}, minutes(5));
        auto b = platform::run_captured({.argv = {"sha256sum", file}}, minutes(5));
        auto c = platform::run_captured({.argv = {"tar", "-xJf", file, "-C", out}}, minutes(5));
        if (!a || !b || !c || a->status != 0 || b->status != 0 || c->status != 0) state.SkipWithError("a tool failed");
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(out, error);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CurlShaTarOfA100MBArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_ffmpeg_install

// The semantic model install beside the plain tools doing the same work in
// the same run: two model files of 256 MiB each installed into an empty
// model folder, and fetched by `curl -o` and hashed by `sha256sum`. Both come
// over loopback HTTPS from `openssl s_server`.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "bench/loopback_tls_server.h"
#include "core/digest/sha256.h"
#include "platform/model_install/semantic_install.h"
#include "platform/mounts/child_process.h"

namespace bench_semantic_install {

using namespace vorna;
namespace fs = std::filesystem;

constexpr std::size_t file_bytes = std::size_t{256} << 20;
const std::string names[] = {"first-model.gguf", "second-model.gguf"};

platform::Deadline minutes(int count) { return std::chrono::steady_clock::now() + std::chrono::minutes(count); }

std::string weights(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

struct ModelServer {
    fs::path folder;
    bench::LoopbackTlsServer https;
    platform::SemanticInstallRun run;

    ModelServer() {
        char name[] = "/tmp/vorna-model-bench-XXXXXX";
        folder = ::mkdtemp(name);
        const fs::path served = folder / "served";
        fs::create_directories(served);
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string bytes = weights(file_bytes, i + 1);
            std::ofstream(served / names[i], std::ios::binary) << bytes;
            run.models.push_back({{names[i], core::sha256_hex(bytes), bytes.size()}, {url("")}});
        }
        run.free_space = [](const std::string&) {
            return platform::VolumeSize{.available_bytes = std::numeric_limits<std::uint64_t>::max()};
        };

        https.start(served, folder);
    }
    ~ModelServer() {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::string url(std::string_view path) const { return https.url(path); }
};

ModelServer& model_server() {
    static ModelServer once;
    return once;
}

void BM_SemanticInstallOfTwo256MiBFiles(benchmark::State& state) {
    ModelServer& s = model_server();
    const fs::path root = s.folder / "explorer";
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        const platform::SemanticInstallResult result = platform::run_semantic_install(s.run, root, cancel);
        if (!result.installed) state.SkipWithError("the install failed");
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(root, error);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * file_bytes));
}
BENCHMARK(BM_SemanticInstallOfTwo256MiBFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurlAndSha256sumOfTwo256MiBFiles(benchmark::State& state) {
    ModelServer& s = model_server();
    const fs::path out = s.folder / "plain";
    for (auto _ : state) {
        fs::create_directories(out);
        for (const std::string& name : names) {
            const std::string file = (out / name).string();
            auto fetched = platform::run_captured(
                {.argv = {"/usr/bin/curl", "--disable", "--fail", "--silent", "-o", file, s.url(name)}}, minutes(5));
            auto hashed = platform::run_captured({.argv = {"sha256sum", file}}, minutes(5));
            if (!fetched || !hashed || fetched->status != 0 || hashed->status != 0) state.SkipWithError("a tool failed");
        }
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(out, error);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * file_bytes));
}
BENCHMARK(BM_CurlAndSha256sumOfTwo256MiBFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_semantic_install

// The semantic model install beside the plain tools doing the same work in
// the same run: two model files of 256 MiB each installed into an empty
// model folder, and fetched by `curl -o` and hashed by `sha256sum`. Both come
// over loopback HTTPS from `openssl s_server`.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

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

std::uint16_t unused_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

bool answers(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return ok;
}

struct ModelServer {
    fs::path folder;
    std::uint16_t port = unused_port();
    std::optional<platform::ChildProcess> server;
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

        const std::string cert = (folder / "cert.pem").string();
        const std::string key = (folder / "key.pem").string();
        (void)platform::run_captured(
            {.argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                      "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1", "-addext", "basicConstraints=critical,CA:TRUE"}},
            minutes(1));
        ::setenv("CURL_CA_BUNDLE", cert.c_str(), 1);
        auto started = platform::ChildProcess::start(
            {.argv = {"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port), "-WWW", "-cert",
                      cert, "-key", key},
             .output = platform::ChildStart::Stream::null,
             .error = platform::ChildStart::Stream::null,
             .working_folder = served.string()});
        if (started) server.emplace(std::move(*started));
        for (int i = 0; i < 500 && !answers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ModelServer() {
        server.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port) + "/" + std::string(path);
    }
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

// An update package of 200 MiB (64 files that do not compress) downloaded
// over loopback, verified and unpacked beside the app, beside `curl -o`,
// `sha256sum` and `tar -xzf` of the same package run one after another.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>

#include "core/digest/sha256.h"
#include "core/update/feed_signing.h"
#include "platform/mounts/child_process.h"
#include "platform/update/curl_fetcher.h"
#include "platform/update/loopback_feed_server.h"
#include "platform/update/updater.h"

namespace bench_update_package {

using namespace vorna;

constexpr std::size_t file_count = 64;
constexpr std::size_t file_bytes = (std::size_t{200} << 20) / file_count;
const std::string root = "vorna-dev-1.3.0-linux-x64";

struct Fixture {
    std::filesystem::path folder;
    core::FeedSigningKey key = core::signing_key_from_seed({2, 0, 0});
    platform::LoopbackFeedServer server = *platform::LoopbackFeedServer::start();
    std::string package;

    Fixture() {
        char name[] = "/tmp/vorna-update-bench-XXXXXX";
        folder = ::mkdtemp(name);
        const std::filesystem::path app = folder / "tree" / root;
        std::filesystem::create_directories(app / "bin");
        std::filesystem::create_directories(folder / "apps/vorna-dev");
        std::string elf(64, '\0');
        elf[0] = 0x7f, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[18] = 62;
        for (const char* exe : {"bin/vorna-dev", "bin/vorna-dev-explorer"}) {
            std::ofstream(app / exe, std::ios::binary) << elf;
            ::chmod((app / exe).c_str(), 0755);
        }
        std::mt19937_64 random(7);
        std::string block(file_bytes, '\0');
        for (std::size_t i = 0; i < file_count; ++i) {
            for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
                const std::uint64_t word = random();
                std::memcpy(block.data() + at, &word, 8);
            }
            std::ofstream(app / ("data-" + std::to_string(i) + ".bin"), std::ios::binary) << block;
        }
        const std::string url = server.base_url() + "/update-feed.json";
        std::ofstream(app / "vorna-build.json") << R"({"channel":"dev","version":"1.3.0","build":43,"arch":"x64"})";
        (void)platform::run_captured({.argv = {"tar", "-czf", (folder / "p.tar.gz").string(), "-C",
                                               (folder / "tree").string(), root}},
                                     std::chrono::steady_clock::now() + std::chrono::minutes(10));
        std::ifstream in(folder / "p.tar.gz", std::ios::binary);
        package.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string payload =
            R"({"v":1,"app":"vorna","releases":[{"version":"1.3.0","releasedAt":"2026-01-02T03:04:05Z","build":43,"notes":{"en":"n"},"packages":{"linux-x64":{"url":"pkg.tar.gz","bytes":)" +
            std::to_string(package.size()) + R"(,"sha256":")" + core::sha256_hex(package) + R"("}}}]})";
        server.set_routes({{"/update-feed.json", core::signed_document(payload, key)}, {"/pkg.tar.gz", package}});
    }
    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::shared_ptr<platform::Updater> updater() const {
        ::setenv("TMPDIR", folder.c_str(), 1);
        return platform::Updater::create(
            {.running = {.version = "1.2.0", .build = 41, .platform = {.channel = 1}},
             .language = "en",
             .data_folder = folder / "data",
             .fetcher = std::make_shared<platform::CurlFetcher>(),
             .sources = {.keys = {key.public_text()}, .feed_url = server.base_url() + "/update-feed.json"},
             .installed_app = platform::InstalledApp{.path = folder / "apps/vorna-dev", .platform = {.channel = 1}}});
    }
};

Fixture& fixture() {
    static Fixture once;
    return once;
}

void BM_UpdatePackagePrepare(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto u = f.updater();
        if (u->check_now(vorna::core::check_trigger_user).kind != vorna::core::UpdatePhase::Kind::Available)
            state.SkipWithError("no release offered");
        state.ResumeTiming();
        auto prepared = u->download_update({});
        if (!prepared) state.SkipWithError(prepared.error().c_str());
        state.PauseTiming();
        if (auto record = u->prepared_install()) platform::discard_pending_files(*record);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdatePackagePrepare)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdatePackageCurlShaTar(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string file = (f.folder / "plain.tar.gz").string();
    const std::string out = (f.folder / "plain").string();
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::minutes(10); };
    for (auto _ : state) {
        std::filesystem::create_directories(out);
        auto a = platform::run_captured({.argv = {"curl", "--silent", "-o", file, f.server.base_url() + "/pkg.tar.gz"}}, deadline());
        auto b = platform::run_captured({.argv = {"sha256sum", file}}, deadline());
        auto c = platform::run_captured({.argv = {"tar", "-xzf", file, "-C", out}}, deadline());
        if (!a || !b || !c || a->status != 0 || b->status != 0 || c->status != 0) state.SkipWithError("a tool failed");
        state.PauseTiming();
        std::error_code error;
        std::filesystem::remove_all(out, error);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdatePackageCurlShaTar)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_update_package

// The curl runner against the real curl and a loopback HTTPS server that
// misbehaves on request.
#include "platform/media/curl_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "test_support/loopback_https_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using Fault = testing::LoopbackHttpsServer::Fault;
using Kind = DownloadError::Kind;

std::string random_bytes(std::size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

// The curl processes that are children of this test process.
int curl_children() {
    int count = 0;
    const std::string me = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state, parent;
        if (!(stat >> pid >> comm >> state >> parent)) continue;
        if (comm == "(curl)" && parent == me) ++count;
    }
    return count;
}

struct DownloadRun {
    std::expected<std::string, DownloadError> result;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::string file;
};

class CurlDownloadTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        env.set("CURL_CA_BUNDLE", server.ca_bundle().string());
        server.serve("/body", body);
    }

    // Downloads into a file holding `prefix` bytes of the body already.
    DownloadRun download(std::uint64_t prefix, std::string url = {}, std::span<const std::string_view> candidates = curl_candidates,
                 std::function<void(std::uint64_t, std::uint64_t)> on_progress = {}) {
        const fs::path file = temp / "download";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << body.substr(0, prefix);
        base::UniqueFd out(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        core::Sha256 hash;
        hash.update(std::string_view(body).substr(0, prefix));
        DownloadRun run;
        const CurlDownload request{
            .url = url.empty() ? server.url("/body") : url,
            .output = out.get(),
            .expected_size = body.size(),
            .resume_offset = prefix,
            .hash = &hash,
            .cancel = &cancel,
            .progress =
                [&](std::uint64_t done, std::uint64_t total) {
                    run.progress.emplace_back(done, total);
                    if (on_progress) on_progress(done, total);
                },
        };
        run.result = run_curl_download_with(candidates, request);
        out.reset();
        run.file = testing::read_file(file);
        return run;
    }

    const std::string body = random_bytes(3 * 1024 * 1024 + 123);
    testing::LoopbackHttpsServer server;
    testing::ScopedEnv env;
    std::atomic<bool> cancel{false};
};

TEST_F(CurlDownloadTest, FreshAndResumedDownloadsHashTheWholeFileAndEndAtTheFullSize) {
    for (const std::uint64_t prefix : {std::uint64_t{0}, std::uint64_t{1024 * 1024}}) {
        SCOPED_TRACE(prefix);
        const DownloadRun run = download(prefix);
        ASSERT_TRUE(run.result) << run.result.error().message;
        EXPECT_EQ(*run.result, core::sha256_hex(body));
        EXPECT_TRUE(run.file == body);
        ASSERT_FALSE(run.progress.empty());
        EXPECT_EQ(run.progress.back().first, body.size());
        EXPECT_EQ(run.progress.back().second, body.size());
        for (std::size_t i = 1; i < run.progress.size(); ++i)
            EXPECT_LE(run.progress[i - 1].first, run.progress[i].first);
        EXPECT_GE(run.progress.front().first, prefix);
        // Every block is reported: several for a body of megabytes.
        EXPECT_GT(run.progress.size(), 3u);
    }
    EXPECT_EQ(server.ranges_seen(), (std::vector<std::string>{"", "bytes=1048576-"}));
    EXPECT_EQ(running_download_count(), 0u);
}

TEST_F(CurlDownloadTest, ServerFaultsGiveTheirMessagesAndLeaveNoCurlBehind) {
    struct Case {
        const char* name;
        Fault fault;
        std::uint64_t prefix;
        std::optional<core::TextId> expected; // none: curl's own text, which must name the status
        const char* curl_says = "";
    };
    const Case cases[] = {
        {"resume without ranges (curl exits 33)", Fault::ranges_ignored, 1000, core::text::download_no_resume},
        {"resume answered 416", Fault::status_416, 1000, core::text::download_no_resume},
        {"fresh download answered 416", Fault::status_416, 0, std::nullopt, "416"},
        {"one byte too many", Fault::extra_byte, 0, core::text::download_size_differs},
        {"closed early with success", Fault::early_close, 0, core::text::download_size_differs},
        {"redirect to plain http", Fault::redirect_http, 0, std::nullopt, "http"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_fault(c.fault);
        const DownloadRun run = download(c.prefix);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error().kind, Kind::Message);
        if (c.expected) {
            // Logs keep the Korean text; the window reads the reason in its language.
            EXPECT_EQ(run.result.error().message, core::ui_text(core::UiLanguage::Korean, *c.expected));
            ASSERT_TRUE(run.result.error().reason);
            EXPECT_EQ(core::error_text(core::UiLanguage::German, *run.result.error().reason),
                      core::ui_text(core::UiLanguage::German, *c.expected));
        } else {
            EXPECT_NE(run.result.error().message.find(c.curl_says), std::string::npos) << run.result.error().message;
            EXPECT_EQ(run.result.error().message.find("curl exit status"), std::string::npos);
        }
        // The excess is refused at the block that carries it: nothing past
        // the expected size reaches the file.
        EXPECT_LE(run.file.size(), body.size());
        EXPECT_EQ(running_download_count(), 0u);
        EXPECT_EQ(curl_children(), 0);
    }
}

TEST_F(CurlDownloadTest, PlainHttpAndMissingCurlAreRefused) {
    const DownloadRun http = download(0, "http://127.0.0.1:" + std::to_string(server.port()) + "/body");
    ASSERT_FALSE(http.result);
    EXPECT_EQ(http.result.error().kind, Kind::Message);
    EXPECT_NE(http.result.error().message.find("http"), std::string::npos) << http.result.error().message;
    EXPECT_EQ(server.requests(), 0);

    const std::string_view missing[] = {"/nonexistent/curl", "/nonexistent/bin/curl"};
    const DownloadRun none = download(0, {}, missing);
    ASSERT_FALSE(none.result);
    EXPECT_EQ(none.result.error(), (DownloadError{.kind = Kind::ToolFailed, .message = ""}));
    EXPECT_TRUE(none.progress.empty());
}

TEST_F(CurlDownloadTest, SilenceIsReportedAndACancelEndsTheRunWithNoCurlLeft) {
    server.set_fault(Fault::silence);
    int quiet_reports = 0;
    std::uint64_t last = 0;
    const DownloadRun run = download(0, {}, curl_candidates, [&](std::uint64_t done, std::uint64_t) {
        // The server sends a first piece, then nothing: reports go on with the same count.
        if (done > 0 && done == last && ++quiet_reports == 3) cancel = true;
        last = done;
    });
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().kind, Kind::Cancelled);
    EXPECT_GE(quiet_reports, 3);
    EXPECT_EQ(running_download_count(), 0u);
    EXPECT_EQ(curl_children(), 0);
}

TEST_F(CurlDownloadTest, StoppingAllDownloadsKillsARunningCurl) {
    server.set_fault(Fault::silence);
    bool stopped = false;
    const DownloadRun run = download(0, {}, curl_candidates, [&](std::uint64_t done, std::uint64_t) {
        if (done > 0 && !stopped) {
            EXPECT_EQ(running_download_count(), 1u);
            stopped = true;
            stop_all_downloads();
        }
    });
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().kind, Kind::Message);
    EXPECT_EQ(run.result.error().message, "curl signal: 9 (SIGKILL)");
    EXPECT_EQ(running_download_count(), 0u);
    EXPECT_EQ(curl_children(), 0);
}

// A curl that writes more to its standard error than a pipe holds before it
// exits: the run still ends, with the first 64 KiB as its message.
TEST_F(CurlDownloadTest, ALongErrorTextDoesNotStallTheRun) {
    const fs::path fake = temp.write_file("fake-curl", "#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' e >&2\nexit 7\n");
    ::chmod(fake.c_str(), 0755);
    const std::string path = fake.string();
    const std::string_view candidates[] = {path};
    const DownloadRun run = download(0, {}, candidates);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message, std::string(64 * 1024, 'e'));
}

} // namespace
} // namespace vorna::platform

#include "platform/update/curl_fetcher.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/update/loopback_feed_server.h"
#include "test_support/faulty_http_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using core::FetchError;
using testing::FaultyHttpServer;

const core::FetchTimeLimit limit{30};

FetchError network(std::string text) { return FetchError{FetchError::Other{std::move(text)}}; }

TEST(CurlCommand, ArgumentsAndStatusText) {
    EXPECT_EQ(build_curl_command("curl", "http://h/x", 0, "*/*"),
              (std::vector<std::string>{"curl", "--silent", "--max-redirs", "0", "--proto", "=https,http",
                                        "--no-progress-meter", "--connect-timeout", "1", "--max-time", "1", "-H",
                                        "Accept: */*", "-H", "Cache-Control: no-cache", "-A", "Vorna-Updater", "--url",
                                        "http://h/x"}));
    EXPECT_EQ(build_curl_command("curl", "u", 12, "a")[8], "12");
    EXPECT_EQ(parse_status_code("200\n"), 200);
    EXPECT_EQ(parse_status_code(" +302 "), 302);
    EXPECT_EQ(parse_status_code(""), 0);
    for (const char* bad : {"+", "-", "-1", "65536", "2x", "\xff"}) EXPECT_EQ(parse_status_code(bad), std::nullopt) << bad;
}

TEST(CurlFetcher, MemoryFetchWithinItsCap) {
    auto server = LoopbackFeedServer::start();
    ASSERT_TRUE(server);
    server->set_routes({{"/exact", std::string(524288, 'a')}, {"/over", std::string(524289, 'a')}, {"/small", "ok\n"}});
    const CurlFetcher curl;
    const auto url = [&](std::string_view path) { return server->base_url() + std::string(path); };
    const auto exact = curl.fetch_bytes(url("/exact"), "*/*", 524288, limit);
    ASSERT_TRUE(exact) << exact.error().to_text();
    EXPECT_EQ(exact->size(), 524288u);
    EXPECT_EQ(curl.fetch_bytes(url("/over"), "*/*", 524288, limit), std::unexpected(FetchError{FetchError::TooLarge{}}));
    EXPECT_EQ(curl.fetch_bytes(url("/small"), "*/*", 3, limit), std::string("ok\n")) << "a body ending in a line feed";
    EXPECT_EQ(curl.fetch_bytes(url("/redirect"), "*/*", 100, limit), std::unexpected(FetchError{FetchError::Status{302}}))
        << "never followed";
    EXPECT_EQ(curl.fetch_bytes(url("/missing"), "*/*", 100, limit), std::unexpected(FetchError{FetchError::Status{404}}));
}

class StandInCurl : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    testing::ScopedEnv env;

    // A program named curl first on PATH that runs the script.
    void stand_in(const std::string& script) {
        const auto program = temp.write_file("bin/curl", "#!/bin/sh\n" + script + "\n");
        ::chmod(program.c_str(), 0755);
        env.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin");
    }
};

TEST_F(StandInCurl, OutputWithoutAStatusLineAndFailedStarts) {
    stand_in("printf 200");
    const CurlFetcher curl;
    EXPECT_EQ(curl.fetch_bytes("http://127.0.0.1:1/x", "*/*", 100, limit), std::unexpected(network("응답 없음")));
    stand_in("printf 'x\\n'; exit 7");
    EXPECT_EQ(curl.fetch_bytes("http://127.0.0.1:1/x", "*/*", 100, limit),
              std::unexpected(network("curl 종료 Some(7)")));
    stand_in("printf 'half a feed\\n200'; exit 28");
    EXPECT_EQ(curl.fetch_bytes("http://127.0.0.1:1/x", "*/*", 100, limit),
              std::unexpected(network("curl 종료 Some(28)")))
        << "a body cut short after the status is a network failure";
    stand_in("printf 'not found\\n404'; exit 22");
    EXPECT_EQ(curl.fetch_bytes("http://127.0.0.1:1/x", "*/*", 100, limit),
              std::unexpected(FetchError{FetchError::Status{404}}))
        << "a failing exit with a status is judged by the status";
    stand_in("printf 404; exit 22");
    EXPECT_EQ(curl.download_to_file("http://127.0.0.1:1/x", temp / "f", 10, limit, {}, {}),
              std::unexpected(FetchError{FetchError::Status{404}}));

    env.set("PATH", (temp / "nothing").string());
    const auto missing = curl.fetch_bytes("http://127.0.0.1:1/x", "*/*", 100, limit);
    ASSERT_FALSE(missing);
    const auto* text = std::get_if<FetchError::Other>(&missing.error().error);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->message.starts_with("curl: ")) << text->message;
    EXPECT_FALSE(curl.download_to_file("http://127.0.0.1:1/x", temp / "f", 10, limit, {}, {}));
}

TEST_F(StandInCurl, ADownloadThatOutlivesItsLimitIsKilled) {
    stand_in("exec sleep 600");
    const CurlFetcher curl;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(curl.download_to_file("http://127.0.0.1:1/x", temp / "f", 10, core::FetchTimeLimit{0}, {}, {}),
              std::unexpected(network("시간 초과")));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the limit plus 5 s";
}

class Download : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    const CurlFetcher curl;
    std::vector<std::uint64_t> reports;

    std::expected<void, FetchError> download(const FaultyHttpServer& server, std::uint64_t cap) {
        return curl.download_to_file(server.url("/p"), temp / "package", cap, limit,
                                     [&](std::uint64_t size) { reports.push_back(size); }, {});
    }
};

TEST_F(Download, WholeFilesPassAndFaultsFail) {
    const std::string body(300000, 'p');
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::none);
        ASSERT_TRUE(download(server, body.size()));
        EXPECT_EQ(testing::read_file(temp / "package"), body);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), body.size());
    }
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::no_length);
        EXPECT_EQ(download(server, 1000), std::unexpected(FetchError{FetchError::TooLarge{}}))
            << "no declared length: the size seen here is the cap";
    }
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::early_close);
        EXPECT_EQ(download(server, body.size()), std::unexpected(network("curl 종료 Some(18)")));
        EXPECT_EQ(curl.fetch_bytes(server.url("/p"), "*/*", body.size(), limit),
                  std::unexpected(network("curl 종료 Some(18)")))
            << "a document cut short is no document, though its status was 200";
    }
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::none);
        EXPECT_EQ(curl.download_to_file(server.url("/p"), temp / "declared", 1000, limit, {}, {}),
                  std::unexpected(network("curl 종료 Some(63)")))
            << "a declared length over the cap stops curl itself";
    }
}

// A server that sends half the package and then nothing: curl gives up once
// the transfer has stalled for its stall limit, long before the time limit,
// and a stop requested meanwhile ends it at once.
TEST_F(Download, AStalledTransferEndsOnItsOwnOrWhenStopped) {
    const std::string body(300000, 'p');
    const core::FetchTimeLimit package_limit{1200};
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::stall);
        const CurlFetcher impatient("curl", std::chrono::seconds(1));
        EXPECT_EQ(impatient.download_to_file(server.url("/p"), temp / "stalled", body.size(), package_limit, {}, {}),
                  std::unexpected(network("curl 종료 Some(28)")));
    }
    {
        FaultyHttpServer server(body, FaultyHttpServer::Fault::stall);
        std::stop_source stop;
        EXPECT_EQ(curl.download_to_file(server.url("/p"), temp / "stopped", body.size(), package_limit,
                                        [&](std::uint64_t size) {
                                            if (size > 0) stop.request_stop();
                                        },
                                        stop.get_token()),
                  std::unexpected(network(std::string(core::fetch_cancelled_text))));
    }
}

} // namespace
} // namespace vorna::platform

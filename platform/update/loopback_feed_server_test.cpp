#include "platform/update/loopback_feed_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "test_support/patience.h"

namespace vorna::platform {
namespace {

// Sends the raw request and reads the answer to the end of the connection.
std::string exchange(std::uint16_t port, std::string_view request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string redirect =
    "HTTP/1.1 302 Found\r\nLocation: /policy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST(LoopbackFeedServer, AnswersItsRoutesByPathAlone) {
    auto server = LoopbackFeedServer::start();
    ASSERT_TRUE(server) << server.error().display_text();
    EXPECT_EQ(server->base_url(), "http://127.0.0.1:" + std::to_string(server->port()));
    EXPECT_EQ(exchange(server->port(), "GET /update-feed.json HTTP/1.1\r\n\r\n"), not_found) << "no routes yet";
    server->set_routes({{"/update-feed.json", "FEED"}, {"/policy", "P"}, {"/empty", ""}, {"/redirect", "R"}});
    const std::string feed = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nFEED";
    struct Case {
        std::string request, answer;
    };
    const Case cases[] = {
        {"GET /update-feed.json?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", feed},
        {"POST /policy HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\nP"},
        {"GET\r\n\r\n", not_found},
        {"", not_found},
        {"GET /redirect HTTP/1.1\r\n\r\n", redirect},
        {"GET /redirect/x HTTP/1.1\r\n\r\n", redirect},
        {"GET /redirects HTTP/1.1\r\n\r\n", redirect},
        {"GET /Redirect HTTP/1.1\r\n\r\n", not_found},
        {"GET /empty HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"GET /update-feed.json HTTP/1.1\r\nX-Bad: \xff\r\n\r\n", feed},
        {"GET /update-feed.json\xff HTTP/1.1\r\n\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(exchange(server->port(), c.request), c.answer) << c.request;
    server->set_routes({{"/policy", "Q"}});
    EXPECT_EQ(exchange(server->port(), "GET /update-feed.json HTTP/1.1\r\n\r\n"), not_found) << "the table was replaced";
}

// The ids of this process's threads that run a server's accept loop.
std::set<std::string> loopback_threads() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "vorna-update-lo") ids.insert(task.path().filename().string());
    }
    return ids;
}

// Waits until the condition holds of the server threads; false when it never does.
bool threads_become(const std::function<bool(const std::set<std::string>&)>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + testing::event_patience;
    while (!holds(loopback_threads()))
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

TEST(LoopbackFeedServer, ReleasingTheHandleEndsItsThreadWithoutAClient) {
    const std::set<std::string> before = loopback_threads();
    std::string ours;
    {
        auto server = LoopbackFeedServer::start();
        ASSERT_TRUE(server);
        ASSERT_TRUE(threads_become([&](const std::set<std::string>& now) {
            for (const std::string& id : now)
                if (!before.contains(id)) ours = id;
            return !ours.empty();
        })) << "the server thread runs under its name";
    }
    EXPECT_TRUE(threads_become([&](const std::set<std::string>& now) { return !now.contains(ours); }));
}

} // namespace
} // namespace vorna::platform

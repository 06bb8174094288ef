#include "platform/update/loopback_feed_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"
#include "base/unique_fd.h"
#include "base/utf8.h"

namespace vorna::platform {

namespace {

constexpr std::string_view redirect_answer =
    "HTTP/1.1 302 Found\r\nLocation: /policy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view not_found_answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads lines through a buffer of 8192 bytes: up to and including a line
// feed, or to the end of input.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}

    // None on a read error, at the end of input with nothing read, or for a
    // line that is not UTF-8.
    std::optional<std::string> line() {
        std::string text;
        for (;;) {
            if (at_ == size_) {
                const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return std::nullopt;
                if (n == 0) break;
                at_ = 0;
                size_ = static_cast<std::size_t>(n);
            }
            const char c = buffer_[at_++];
            text.push_back(c);
            if (c == '\n') break;
        }
        if (!base::is_valid_utf8(text)) return std::nullopt;
        return text;
    }

  private:
    int fd_;
    char buffer_[8192];
    std::size_t at_ = 0;
    std::size_t size_ = 0;
};

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

std::string_view request_target(std::string_view line) {
    std::size_t at = line.find_first_not_of(" \t\r\n");
    at = at == std::string_view::npos ? line.size() : line.find_first_of(" \t\r\n", at);
    at = at == std::string_view::npos ? line.size() : line.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos || at >= line.size()) return "/";
    const std::size_t end = line.find_first_of(" \t\r\n", at);
    return line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void answer_connection(base::UniqueFd connection, std::shared_ptr<LoopbackFeedServer::Shared> shared) {
    base::UniqueFd reading(::fcntl(connection.get(), F_DUPFD_CLOEXEC, 0));
    if (!reading) return;
    LineReader reader(reading.get());
    const std::optional<std::string> request = reader.line();
    if (!request) return; // an empty request line still asks for "/"
    for (;;) {
        const std::optional<std::string> header = reader.line();
        if (!header || header->empty() || trim(*header).empty()) break;
    }
    std::string_view path = request_target(*request);
    path = path.substr(0, path.find('?'));
    std::optional<std::string> body;
    {
        std::lock_guard guard(shared->lock);
        if (const auto found = shared->routes.find(std::string(path)); found != shared->routes.end())
            body = found->second;
    }
    if (path.starts_with("/redirect")) {
        write_all(connection.get(), redirect_answer);
    } else if (!body) {
        write_all(connection.get(), not_found_answer);
    } else {
        write_all(connection.get(), "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body->size()) +
                                        "\r\nConnection: close\r\n\r\n");
        if (!body->empty()) write_all(connection.get(), *body);
    }
}

void accept_loop(base::UniqueFd listener, std::shared_ptr<LoopbackFeedServer::Shared> shared) {
    base::set_thread_name("vorna-update-loopback");
    for (;;) {
        base::UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (shared->stop.load()) return;
        if (!connection) continue;
        try {
            std::thread(answer_connection, std::move(connection), shared).detach();
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
            return;
        }
    }
}

} // namespace

std::expected<LoopbackFeedServer, base::OsError> LoopbackFeedServer::start() {
    base::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return std::unexpected(base::OsError::last_os());
    sockaddr_in address = loopback(0);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0)
        return std::unexpected(base::OsError::last_os());
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::unexpected(base::OsError::last_os());
    LoopbackFeedServer server;
    server.shared_ = std::make_shared<Shared>();
    server.port_ = ntohs(address.sin_port);
    try {
        std::thread(accept_loop, std::move(listener), server.shared_).detach();
    } catch (const std::system_error& error) {
        server.shared_.reset();
        return std::unexpected(base::OsError::os(error.code().value()));
    }
    return server;
}

LoopbackFeedServer::LoopbackFeedServer(LoopbackFeedServer&& other) noexcept
    : shared_(std::move(other.shared_)), port_(std::exchange(other.port_, 0)) {}

LoopbackFeedServer& LoopbackFeedServer::operator=(LoopbackFeedServer&& other) noexcept {
    if (this != &other) {
        stop();
        shared_ = std::move(other.shared_);
        port_ = std::exchange(other.port_, 0);
    }
    return *this;
}

LoopbackFeedServer::~LoopbackFeedServer() { stop(); }

void LoopbackFeedServer::stop() {
    if (!shared_) return;
    shared_->stop.store(true);
    // A connection of our own wakes the accept loop so it sees the flag.
    base::UniqueFd wake(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (wake) {
        const sockaddr_in address = loopback(port_);
        (void)::connect(wake.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    shared_.reset();
}

void LoopbackFeedServer::set_routes(FeedRoutes routes) {
    FeedRoutes old;
    {
        std::lock_guard guard(shared_->lock);
        old = std::exchange(shared_->routes, std::move(routes));
    }
}

std::string LoopbackFeedServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

} // namespace vorna::platform

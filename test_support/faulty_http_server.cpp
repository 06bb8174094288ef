#include "test_support/faulty_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "test_support/loopback_listener.h"

namespace vorna::testing {

namespace {

void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads the request head up to its blank line (or the end of input).
void read_head(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

FaultyHttpServer::FaultyHttpServer(std::string body, Fault fault) : body_(std::move(body)), fault_(fault) {
    const std::optional<LoopbackListener> listener = listen_on_loopback();
    if (!listener) throw std::runtime_error("cannot listen on 127.0.0.1");
    listener_ = listener->fd;
    port_ = listener->port;
    thread_ = std::thread([this] { serve(); });
}

FaultyHttpServer::~FaultyHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string FaultyHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int FaultyHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FaultyHttpServer::serve() {
    for (;;) {
        pollfd ready{.fd = listener_, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, -1) < 0 && errno == EINTR) continue;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            continue;
        }
        answer(connection);
        ::close(connection);
    }
}

void FaultyHttpServer::answer(int connection) {
    read_head(connection);
    {
        std::lock_guard lock(mutex_);
        ++requests_;
    }
    const std::string_view half = std::string_view(body_).substr(0, body_.size() / 2);
    const std::string length = "Content-Length: " + std::to_string(body_.size()) + "\r\n";
    switch (fault_) {
    case Fault::none: send_all(connection, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n" + body_); break;
    case Fault::no_length: send_all(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body_); break;
    case Fault::early_close:
        send_all(connection, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n" + std::string(half));
        break;
    case Fault::stall: {
        send_all(connection, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n" + std::string(half));
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
        break;
    }
    }
}

} // namespace vorna::testing

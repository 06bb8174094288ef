// An HTTP server on 127.0.0.1 that serves one body to every request, with a
// fault switched on when asked: no Content-Length, a body cut short, or a
// head and then nothing until the server stops. Downloads meet the faults
// of real networks through it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vorna::testing {

class FaultyHttpServer {
  public:
    enum class Fault : std::uint8_t {
        none,        // 200 with Content-Length and the whole body
        no_length,   // 200 without Content-Length, the body, then the connection closes
        early_close, // Content-Length of the whole body, half of it sent, then closed
        stall,       // the head and half the body, then silence until the server stops
    };

    FaultyHttpServer(std::string body, Fault fault);
    ~FaultyHttpServer();
    FaultyHttpServer(const FaultyHttpServer&) = delete;
    FaultyHttpServer& operator=(const FaultyHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    // Requests answered so far.
    int requests() const;

  private:
    void serve();
    void answer(int connection);

    std::string body_;
    Fault fault_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    int requests_ = 0;
    std::thread thread_;
};

} // namespace vorna::testing

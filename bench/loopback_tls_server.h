// An HTTPS server on 127.0.0.1 that serves a folder (`openssl s_server
// -WWW`) under a self-signed certificate curl is told to trust through
// CURL_CA_BUNDLE: what the download benchmarks fetch from, beside curl.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/mounts/child_process.h"

namespace vorna::bench {

class LoopbackTlsServer {
  public:
    // The port is chosen at once, so addresses can be written before the server starts.
    LoopbackTlsServer() : port_(unused_port()) {}
    ~LoopbackTlsServer() { server_.reset(); }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
    }

    // Serves `served`; the certificate and its key are written into `scratch`.
    void start(const std::filesystem::path& served, const std::filesystem::path& scratch) {
        const std::string cert = (scratch / "cert.pem").string();
        const std::string key = (scratch / "key.pem").string();
        (void)platform::run_captured(
            {.argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                      "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1", "-addext", "basicConstraints=critical,CA:TRUE"}},
            std::chrono::steady_clock::now() + std::chrono::minutes(1));
        ::setenv("CURL_CA_BUNDLE", cert.c_str(), 1);
        auto started = platform::ChildProcess::start(
            {.argv = {"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port_), "-WWW",
                      "-cert", cert, "-key", key},
             .output = platform::ChildStart::Stream::null,
             .error = platform::ChildStart::Stream::null,
             .working_folder = served.string()});
        if (started) server_.emplace(std::move(*started));
        for (int i = 0; i < 500 && !answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

  private:
    static std::uint16_t unused_port() {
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

    bool answers() const {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        return ok;
    }

    std::uint16_t port_;
    std::optional<platform::ChildProcess> server_;
};

} // namespace vorna::bench

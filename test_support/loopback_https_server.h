// An HTTPS server on 127.0.0.1 with a certificate it makes for itself when
// it starts, serving bodies from memory with byte ranges, and the faults a
// download meets on real networks switched on when asked. Clients trust it
// through the certificate file it writes (curl: CURL_CA_BUNDLE).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace vorna::testing {

class LoopbackHttpsServer {
  public:
    enum class Fault : std::uint8_t {
        none,           // 200 with the body, or 206 for "Range: bytes=N-"; 416 past the end
        ranges_ignored, // always 200 with the whole body
        status_416,     // always 416
        extra_byte,     // 200 without a length: the body, one byte more, then a clean close
        early_close,    // 200 without a length: half the body, then a clean close
        silence,        // 200 with the length, a first piece of the body, then nothing until stopped
        redirect_http,  // 302 to the same path over plain http
    };

    LoopbackHttpsServer();
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // Bodies are shared, not copied, between requests.
    void serve(const std::string& path, std::string body);
    void set_fault(Fault fault);

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    // The PEM file of the server's own certificate, its only trust anchor.
    const std::filesystem::path& ca_bundle() const { return certificate_file_; }
    // Requests answered so far, and the Range headers they carried ("" for none).
    int requests() const;
    std::vector<std::string> ranges_seen() const;

  private:
    void accept_loop();
    void answer(int connection);

    ssl_ctx_st* context_ = nullptr;
    std::filesystem::path folder_;
    std::filesystem::path certificate_file_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    Fault fault_ = Fault::none;
    std::map<std::string, std::shared_ptr<const std::string>> bodies_;
    std::vector<std::string> ranges_;
    std::vector<int> open_connections_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace vorna::testing

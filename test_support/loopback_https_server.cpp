#include "test_support/loopback_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace vorna::testing {

namespace {

// A peer that hangs up makes writes fail with EPIPE here rather than raise
// SIGPIPE in the test process: the signal a write raises goes to the thread
// that wrote, and these threads keep it blocked.
void block_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("loopback https: ") + what); }

void add_extension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) fail("certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1 that is its own authority, so that
// one PEM file is all a client needs to trust.
X509* make_certificate(EVP_PKEY* key) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(certificate, NID_subject_key_identifier, "hash");
    add_extension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(certificate, key, EVP_sha256()) == 0) fail("signing the certificate");
    return certificate;
}

bool write_all(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 256 * 1024));
        const int n = SSL_write(ssl, bytes.data(), piece);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The request head up to its blank line; empty when the peer went first.
std::string read_head(SSL* ssl) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) return {};
        head.append(buffer, static_cast<std::size_t>(n));
        if (head.size() > 65536) return {};
    }
    return head;
}

std::string header_value(std::string_view head, std::string_view name) {
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
        at += 2;
        const std::string_view line = head.substr(at, head.find("\r\n", at) - at);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
    }
    return {};
}

std::string head_of(std::string_view status, const std::vector<std::string>& headers) {
    std::string head = "HTTP/1.1 ";
    head += status;
    head += "\r\n";
    for (const std::string& header : headers) head += header + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer() {
    char folder_template[] = "/tmp/vorna-https-XXXXXX";
    if (::mkdtemp(folder_template) == nullptr) fail("temporary folder");
    folder_ = folder_template;
    certificate_file_ = folder_ / "ca.pem";

    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) fail("key");
    X509* certificate = make_certificate(key);
    if (FILE* out = std::fopen(certificate_file_.c_str(), "w")) {
        PEM_write_X509(out, certificate);
        std::fclose(out);
    } else {
        fail("certificate file");
    }
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr || SSL_CTX_use_certificate(context_, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key) != 1)
        fail("server context");
    X509_free(certificate);
    EVP_PKEY_free(key);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Unblocks every read and write a worker is in.
        for (int connection : open_connections_) ::shutdown(connection, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    ::close(listener_);
    SSL_CTX_free(context_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void LoopbackHttpsServer::serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::make_shared<const std::string>(std::move(body));
}

void LoopbackHttpsServer::set_fault(Fault fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(ranges_.size());
}

std::vector<std::string> LoopbackHttpsServer::ranges_seen() const {
    std::lock_guard lock(mutex_);
    return ranges_;
}

void LoopbackHttpsServer::accept_loop() {
    block_sigpipe();
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (stop_) {
            if (connection >= 0) ::close(connection);
            return;
        }
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        open_connections_.push_back(connection);
        workers_.emplace_back([this, connection] {
            block_sigpipe();
            answer(connection);
            std::lock_guard done(mutex_);
            std::erase(open_connections_, connection);
            ::close(connection);
        });
    }
}

void LoopbackHttpsServer::answer(int connection) {
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    const std::string head = SSL_accept(ssl) == 1 ? read_head(ssl) : std::string();
    if (head.empty()) {
        SSL_free(ssl);
        ERR_clear_error();
        return;
    }
    const std::size_t path_start = head.find(' ') + 1;
    const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
    const std::string range = header_value(head, "Range");

    std::shared_ptr<const std::string> body;
    Fault fault = Fault::none;
    {
        std::lock_guard lock(mutex_);
        ranges_.push_back(range);
        fault = fault_;
        if (auto found = bodies_.find(path); found != bodies_.end()) body = found->second;
    }
    const std::string_view bytes = body ? std::string_view(*body) : std::string_view();
    const std::string size = std::to_string(bytes.size());
    bool clean_close = true;

    if (!body) {
        write_all(ssl, head_of("404 Not Found", {"Content-Length: 0"}));
    } else if (fault == Fault::redirect_http) {
        write_all(ssl, head_of("302 Found", {"Location: http://127.0.0.1:" + std::to_string(port_) + path,
                                             "Content-Length: 0"}));
    } else if (fault == Fault::status_416) {
        write_all(ssl, head_of("416 Range Not Satisfiable", {"Content-Range: bytes */" + size, "Content-Length: 0"}));
    } else if (fault == Fault::extra_byte) {
        if (write_all(ssl, head_of("200 OK", {}))) write_all(ssl, std::string(bytes) + "x");
    } else if (fault == Fault::early_close) {
        if (write_all(ssl, head_of("200 OK", {}))) write_all(ssl, bytes.substr(0, bytes.size() / 2));
    } else if (fault == Fault::silence) {
        if (write_all(ssl, head_of("200 OK", {"Content-Length: " + size})))
            write_all(ssl, bytes.substr(0, std::min<std::size_t>(bytes.size() / 2, 65536)));
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
        clean_close = false;
    } else {
        std::uint64_t from = 0;
        const bool ranged = fault != Fault::ranges_ignored && range.starts_with("bytes=") && range.ends_with('-');
        if (ranged) from = std::stoull(range.substr(6, range.size() - 7));
        if (ranged && from >= bytes.size()) {
            write_all(ssl, head_of("416 Range Not Satisfiable", {"Content-Range: bytes */" + size, "Content-Length: 0"}));
        } else if (ranged) {
            const std::string_view rest = bytes.substr(from);
            if (write_all(ssl, head_of("206 Partial Content",
                                       {"Content-Range: bytes " + std::to_string(from) + "-" +
                                            std::to_string(bytes.size() - 1) + "/" + size,
                                        "Content-Length: " + std::to_string(rest.size())})))
                write_all(ssl, rest);
        } else if (write_all(ssl, head_of("200 OK", {"Content-Length: " + size}))) {
            write_all(ssl, bytes);
        }
    }
    // A body that ends with the connection is complete only after the TLS
    // close alert; without it the client reports a cut transfer.
    if (clean_close) SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
}

} // namespace vorna::testing

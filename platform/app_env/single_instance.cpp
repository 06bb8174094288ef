#include "platform/app_env/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "core/fs/write_all.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using base::UniqueFd;

namespace {

constexpr char message_marker = '\x01';
constexpr std::chrono::seconds transfer_time_limit{2};

std::optional<sockaddr_un> socket_address(const fs::path& path) {
    const std::string& text = path.native();
    sockaddr_un address{};
    if (text.size() >= sizeof address.sun_path || text.find('\0') != std::string::npos) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

void set_time_limit(int fd, int option) {
    timeval limit{.tv_sec = transfer_time_limit.count(), .tv_usec = 0};
    ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit);
}

// Only processes of this user may hand the instance a request or take one.
bool peer_is_this_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
    return credentials.uid == ::geteuid();
}

fs::path socket_path_of(const fs::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".sock");
}

fs::path lock_path_of(const fs::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".lock");
}

void sleep_through_signals(std::chrono::milliseconds span) {
    timespec left{.tv_sec = span.count() / 1000, .tv_nsec = (span.count() % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::optional<Primary> listen_at(const fs::path& folder, std::string_view name, UniqueFd lock) {
    const fs::path path = socket_path_of(folder, name);
    auto address = socket_address(path);
    if (!address) return std::nullopt;
    ::unlink(path.c_str()); // a socket file a crashed instance left behind
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return std::nullopt;
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return std::nullopt;
    if (::listen(listener.get(), SOMAXCONN) != 0) return std::nullopt;
    return Primary{.listener = std::move(listener), .socket_path = path, .lock = std::move(lock)};
}

} // namespace

std::string_view role_name(InstanceRole role) { return role == InstanceRole::explorer ? "explorer" : "panel"; }

fs::path single_instance_dir() { return temp_folder() / ("vorna-single-" + std::to_string(::getuid())); }

std::string instance_hash(const std::optional<fs::path>& data_folder) {
    std::string text = data_folder ? base::utf8_lossy(data_folder->native()) : std::string();
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : text) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:016x}", hash).substr(0, 12);
}

std::string instance_name(InstanceRole role, const std::optional<fs::path>& data_folder) {
    return std::string(role_name(role)) + "-" + instance_hash(data_folder);
}

LockAttempt try_lock_file(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd) return {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return {.state = LockState::locked, .fd = std::move(fd)};
    if (errno == EWOULDBLOCK) return {.state = LockState::held_elsewhere};
    return {};
}

SingleInstanceOutcome acquire_single_instance(const fs::path& folder, InstanceRole role,
                                              const std::optional<fs::path>& data_folder, std::string_view payload) {
    const std::string name = instance_name(role, data_folder);
    // The rendezvous folder sits in a shared temporary place: another user's
    // folder (or a link) there would let them take or read our requests.
    if (!make_private_folder(folder)) return Unavailable{};
    LockAttempt lock = try_lock_file(lock_path_of(folder, name));
    switch (lock.state) {
    case LockState::failed: return Unavailable{};
    case LockState::held_elsewhere: {
        const auto start = std::chrono::steady_clock::now();
        while (true) {
            if (connect_and_send(folder, name, payload)) return Forwarded{.delivered = true};
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() > 2) return Forwarded{.delivered = false};
            sleep_through_signals(std::chrono::milliseconds(50));
        }
    }
    case LockState::locked: break;
    }
    // Without a socket the lock is let go, so that a later launch can serve.
    if (auto primary = listen_at(folder, name, std::move(lock.fd))) return std::move(*primary);
    return Unavailable{};
}

bool connect_and_send(const fs::path& folder, std::string_view name, std::string_view payload) {
    // An oversized request still reaches the instance, as one without payload.
    if (payload.size() > longest_instance_payload) payload = {};
    auto address = socket_address(socket_path_of(folder, name));
    if (!address) return false;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return false;
    int connected;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return false;
    if (!peer_is_this_user(socket.get())) return false;
    set_time_limit(socket.get(), SO_SNDTIMEO);
    std::string message(1, message_marker);
    message += payload;
    const bool sent = core::send_all(socket.get(), message).has_value();
    ::shutdown(socket.get(), SHUT_WR);
    return sent;
}

bool send_to_role(const fs::path& folder, InstanceRole role, const std::optional<fs::path>& data_folder,
                  std::string_view payload) {
    return connect_and_send(folder, instance_name(role, data_folder), payload);
}

bool send_instance_message(InstanceRole role, const std::optional<fs::path>& data_folder, std::string_view payload) {
    return send_to_role(single_instance_dir(), role, data_folder, payload);
}

bool send_quit_request(const fs::path& folder, InstanceRole role, const std::optional<fs::path>& data_folder) {
    return send_to_role(folder, role, data_folder, quit_message_payload);
}

bool instance_lock_held(const fs::path& folder, InstanceRole role, const std::optional<fs::path>& data_folder) {
    const fs::path path = lock_path_of(folder, instance_name(role, data_folder));
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    LockAttempt lock = try_lock_file(path);
    if (lock.state == LockState::locked) ::flock(lock.fd.get(), LOCK_UN);
    return lock.state == LockState::held_elsewhere;
}

std::optional<InstanceMessage> receive_instance_message(int listener_fd) {
    UniqueFd peer;
    do {
        peer.reset(::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC));
    } while (!peer && errno == EINTR);
    if (!peer) return std::nullopt;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(peer.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.ss_family != AF_UNIX) {
        return std::nullopt;
    }
    if (!peer_is_this_user(peer.get())) return std::nullopt;
    set_time_limit(peer.get(), SO_RCVTIMEO);
    // One byte more than the longest message tells an oversized one apart
    // from a full one; its cut payload is never taken.
    std::string message;
    const std::size_t longest = 1 + longest_instance_payload;
    char buffer[8192];
    while (message.size() <= longest) {
        const ssize_t got = ::read(peer.get(), buffer, std::min(sizeof buffer, longest + 1 - message.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        message.append(buffer, static_cast<std::size_t>(got));
    }
    return decode_instance_message(message);
}

std::optional<InstanceMessage> decode_instance_message(std::string_view message) {
    if (message.empty() || message.front() != message_marker) return std::nullopt;
    InstanceMessage received;
    const std::string_view rest = message.substr(1);
    if (!rest.empty() && rest.size() <= longest_instance_payload && base::is_valid_utf8(rest)) {
        received.payload = std::string(rest);
    }
    received.quit = received.payload == quit_message_payload;
    if (received.quit) received.payload.reset();
    return received;
}

struct SingleInstanceListener::State {
    UniqueFd listener;
    UniqueFd wake;
    Handler handler;
    std::thread thread;
};

SingleInstanceListener::SingleInstanceListener(UniqueFd listener, Handler handler)
    : state_(std::make_unique<State>()) {
    state_->listener = std::move(listener);
    // A connection gone between poll and accept must not block the thread.
    ::fcntl(state_->listener.get(), F_SETFL, ::fcntl(state_->listener.get(), F_GETFL) | O_NONBLOCK);
    state_->wake.reset(::eventfd(0, EFD_CLOEXEC));
    state_->handler = std::move(handler);
    state_->thread = std::thread([state = state_.get()] {
        base::set_thread_name("vorna-single-instance");
        while (true) {
            pollfd fds[2] = {{state->listener.get(), POLLIN, 0}, {state->wake.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            if (auto message = receive_instance_message(state->listener.get())) state->handler(std::move(*message));
        }
    });
}

SingleInstanceListener::~SingleInstanceListener() {
    const std::uint64_t one = 1;
    // Shutting the listener down wakes the thread too when there is no event.
    if (::write(state_->wake.get(), &one, sizeof one) < 0) ::shutdown(state_->listener.get(), SHUT_RDWR);
    state_->thread.join();
}

} // namespace vorna::platform

// A private D-Bus daemon for tests: started with a configuration the fixture
// writes (no service activation, so nothing real is started behind a test's
// back), its address read from --print-address, stopped by its pid. Tests
// start one as the session bus and another standing in as the system bus.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace vorna::testing {

class DbusDaemon {
public:
    // `folder` holds the configuration and the socket; it must outlive the daemon.
    static std::expected<DbusDaemon, std::string> start(const std::filesystem::path& folder);

    DbusDaemon(DbusDaemon&& other) noexcept;
    DbusDaemon& operator=(DbusDaemon&& other) noexcept;
    DbusDaemon(const DbusDaemon&) = delete;
    DbusDaemon& operator=(const DbusDaemon&) = delete;
    ~DbusDaemon();

    // The value for DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    pid_t pid() const { return pid_; }
    // Ends the daemon (SIGTERM, then SIGKILL after two seconds) and reaps it.
    void stop();

private:
    DbusDaemon() = default;
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace vorna::testing

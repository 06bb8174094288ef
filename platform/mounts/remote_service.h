// The remote-place service each explorer window holds and calls from
// background tasks: mounting servers, the mounted network file systems,
// ejecting, and browsing the local network for computers. It keeps no state
// between calls, so any number of calls may run at once on different threads.
// This system offers no network browsing; the browsing operations are
// virtual so that a service of another kind can answer them.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote/remote_address.h"
#include "core/remote/remote_error.h"
#include "platform/mounts/gio_mount.h"
#include "platform/mounts/mount_table.h"

namespace vorna::platform {

// A computer found on the local network. `target` is the platform's own
// name for it, handed back unchanged; kind 2 means it is resolved to a
// server address and connected like a typed one, any other kind that the
// platform opens it itself.
struct NetworkComputer {
    std::string name;
    std::string target;
    std::uint8_t kind = 0;
    bool operator==(const NetworkComputer&) const = default;
};

// Why a network search failed: local network access refused, or a platform
// code.
struct BrowseFailure {
    bool access_refused = false;
    std::int32_t code = 0;
    bool operator==(const BrowseFailure&) const = default;
};

using BrowseResult = std::expected<std::vector<NetworkComputer>, BrowseFailure>;

// One running search; a failed browser is dropped and never polled again.
class NetworkBrowser {
public:
    virtual ~NetworkBrowser() = default;
    // Waits at most `timeout` and gives the whole list found so far.
    virtual BrowseResult poll(std::chrono::milliseconds timeout) = 0;
};

class RemoteService {
public:
    explicit RemoteService(GioLimits limits = {}) : limits_(limits) {}
    virtual ~RemoteService() = default;

    // No guest connections here: the sheet does not offer the choice.
    bool guest_connection_supported() const { return false; }
    bool supports_airdrop() const { return false; }
    // The user name and password are typed into the sheet and handed to the
    // mount, rather than asked for by a sign-in window of the system.
    bool uses_sheet_sign_in() const { return true; }

    virtual bool can_browse_network() const { return false; }
    virtual std::expected<std::unique_ptr<NetworkBrowser>, BrowseFailure> start_network_browser() const {
        return std::unexpected(BrowseFailure{});
    }
    virtual std::optional<core::RemoteServer> resolve_computer(const NetworkComputer&) const { return std::nullopt; }
    virtual bool open_computer(const NetworkComputer&) const { return false; }

    std::expected<std::vector<std::string>, core::RemoteError>
    mount(const core::RemoteServer& server, const std::optional<core::Credentials>& credentials = std::nullopt) const {
        return mount_remote(server, credentials, limits_);
    }
    core::MountResult mount_and_locate(const core::RemoteServer& server,
                                       const std::optional<core::Credentials>& credentials = std::nullopt) const {
        return platform::mount_and_locate(server, credentials, limits_);
    }
    // A connection as the Connect to Server sheet asks for it; there are no
    // guest connections here, so the guest flag changes nothing.
    core::MountResult connect(const core::RemoteServer& server, bool /*as_guest*/,
                              const std::optional<core::Credentials>& credentials) const {
        return mount_and_locate(server, credentials);
    }

    std::vector<NetworkMount> network_mounts() const { return list_network_mounts(); }
    bool can_eject(std::string_view path) const { return platform::can_eject(path); }
    std::expected<void, base::OsError> eject(std::string_view path) const { return eject_mount(path, limits_); }

private:
    GioLimits limits_;
};

} // namespace vorna::platform

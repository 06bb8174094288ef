// The remote-place service each explorer window holds and calls from
// background tasks: mounting servers, the mounted network file systems and
// ejecting. It keeps no state between calls, so any number of calls may run
// at once on different threads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote/remote_address.h"
#include "core/remote/remote_error.h"
#include "platform/mounts/gio_mount.h"
#include "platform/mounts/mount_table.h"

namespace vorna::platform {

class RemoteService {
public:
    explicit RemoteService(GioLimits limits = {}) : limits_(limits) {}

    // No guest connections here: the sheet does not offer the choice.
    bool guest_connection_supported() const { return false; }
    bool supports_airdrop() const { return false; }
    // The user name and password are typed into the sheet and handed to the
    // mount, rather than asked for by a sign-in window of the system.
    bool uses_sheet_sign_in() const { return true; }
    bool can_browse_network() const { return false; }

    std::expected<std::vector<std::string>, core::RemoteError>
    mount(const core::RemoteServer& server, const std::optional<core::Credentials>& credentials = std::nullopt) const {
        return mount_remote(server, credentials, limits_);
    }
    core::MountResult mount_and_locate(const core::RemoteServer& server,
                                       const std::optional<core::Credentials>& credentials = std::nullopt) const {
        return platform::mount_and_locate(server, credentials, limits_);
    }

    std::vector<NetworkMount> network_mounts() const { return list_network_mounts(); }
    bool can_eject(std::string_view path) const { return platform::can_eject(path); }
    std::expected<void, std::string> eject(std::string_view path) const { return eject_mount(path, limits_); }

private:
    GioLimits limits_;
};

} // namespace vorna::platform

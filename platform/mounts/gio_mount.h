// Mounting remote places, finding where they are mounted and unmounting
// volumes through the desktop's file tool, gio. The user name and password
// reach gio only as answers typed to its questions on its standard input:
// never on its command line, in its environment or in an error text. Every
// run of gio has a deadline, after which it is killed.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote/remote_address.h"
#include "core/remote/remote_error.h"
#include "platform/mounts/child_process.h"
#include "base/os_error.h"

namespace vorna::platform {

inline constexpr std::string_view gio_timeout_text = "timeout";

struct GioLimits {
    std::chrono::milliseconds mount{60'000};   // the whole conversation of a mount and gio's exit
    std::chrono::milliseconds info{20'000};    // finding where a place is mounted
    std::chrono::milliseconds unmount{60'000}; // unmounting (may wait for writes to finish)
};

// gio with the subcommand and the argument, in the C locale so that its
// questions come in the words this code recognises.
ChildStart gio_command(std::string_view subcommand, std::string_view argument);

// Mounts the server, answering gio's questions with the credentials, and
// gives the local folder where it is mounted (at most one; none when gio info
// does not say). A server that gio info finds mounted counts as mounted even
// when gio mount failed (it was mounted already). An SMB address without a
// share is refused without running gio.
std::expected<std::vector<std::string>, core::RemoteError>
mount_remote(const core::RemoteServer& server, const std::optional<core::Credentials>& credentials,
             const GioLimits& limits = {});

// mount_remote, keeping only the paths that are folders, with the device of
// the first of them. A path that is not there yet (the FUSE bridge shows a
// share a moment after gio mounted it) is waited for until the mount's
// deadline.
core::MountResult mount_and_locate(const core::RemoteServer& server,
                                   const std::optional<core::Credentials>& credentials, const GioLimits& limits = {});

// The local path that gio info gives for a URL, if any.
std::optional<std::string> gio_local_path(std::string_view url, const GioLimits& limits = {});

// Unmounts a volume that can_eject allows; the error is gio's account of
// the failure, or the catalog's "꺼낼 수 없는 위치입니다." for a path that is refused.
std::expected<void, base::OsError> eject_mount(std::string_view path, const GioLimits& limits = {});

} // namespace vorna::platform

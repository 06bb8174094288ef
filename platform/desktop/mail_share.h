// Sharing files by mail: the desktop's xdg-email opens a compose window with
// the files attached. It may stay open until the user closes that window,
// so the start returns at once and the outcome arrives later on a handle.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/os_error.h"

namespace vorna::platform {

using ShareOutcome = std::expected<void, base::OsError>;

class ShareHandle {
public:
    struct Channel;
    explicit ShareHandle(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

    // The outcome once, when it has arrived; none before and ever after.
    // When the watcher ended without one, "공유가 취소되었습니다.".
    std::optional<ShareOutcome> poll();

private:
    std::shared_ptr<Channel> channel_;
    bool finished_ = false;
};

// Starts "xdg-email --attach a --attach b ..." and watches it
// (platform/desktop/watched_program.h) without waiting for it.
// A tool that found no mail program fails with that sentence and the last
// line of its complaint; any other failure with its status and complaint.
std::expected<ShareHandle, base::OsError> start_mail_share(std::span<const std::string> paths);

} // namespace vorna::platform

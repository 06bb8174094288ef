#include "platform/desktop/mail_share.h"

#include <sys/wait.h>

#include <mutex>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "platform/desktop/program_start.h"
#include "platform/desktop/watched_program.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

using base::ErrorKind;
using base::OsError;

struct ShareHandle::Channel {
    std::mutex mutex;
    std::optional<ShareOutcome> outcome;
    bool sender_gone = false;
};

namespace {

// The status xdg-email ends with when it finds no mail program to hand the
// message to ("a required tool could not be found").
constexpr int mail_tool_not_found_status = 3;

// Reports the end when it is destroyed, so a watcher that ends without an
// outcome still lets the handle know.
class OutcomeSender {
public:
    explicit OutcomeSender(std::shared_ptr<ShareHandle::Channel> channel) : channel_(std::move(channel)) {}
    OutcomeSender(const OutcomeSender&) = delete;
    OutcomeSender& operator=(const OutcomeSender&) = delete;
    ~OutcomeSender() {
        std::lock_guard lock(channel_->mutex);
        channel_->sender_gone = true;
    }
    void send(ShareOutcome outcome) {
        std::lock_guard lock(channel_->mutex);
        channel_->outcome = std::move(outcome);
    }

private:
    std::shared_ptr<ShareHandle::Channel> channel_;
};

ShareOutcome mail_outcome(const ProgramEnd& end) {
    if (!end.wait_status) {
        return std::unexpected(core::text_error(ErrorKind::Other, core::text::mail_end_unconfirmed,
                                                {{"error", OsError::os(ECHILD).display_text()}}));
    }
    const int status = *end.wait_status;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == mail_tool_not_found_status) {
        return std::unexpected(
            core::text_error(ErrorKind::Other, core::text::no_mail_program, {{"output", last_line(end.error_output)}}));
    }
    return std::unexpected(core::text_error(ErrorKind::Other, core::text::mail_window_not_opened,
                                            {{"status", exit_status_text(status)}, {"output", end.error_output}}));
}

} // namespace

std::optional<ShareOutcome> ShareHandle::poll() {
    if (finished_) return std::nullopt;
    std::lock_guard lock(channel_->mutex);
    if (channel_->outcome) {
        finished_ = true;
        return std::move(*channel_->outcome);
    }
    if (channel_->sender_gone) {
        finished_ = true;
        return std::unexpected(core::text_error(ErrorKind::Interrupted, core::text::share_cancelled));
    }
    return std::nullopt;
}

std::expected<ShareHandle, OsError> start_mail_share(std::span<const std::string> paths) {
    if (paths.empty()) return std::unexpected(core::text_error(ErrorKind::InvalidInput, core::text::nothing_to_share));
    ChildStart start{.argv = {"xdg-email"}};
    for (const auto& path : paths) {
        start.argv.emplace_back("--attach");
        start.argv.push_back(path);
    }
    start.output = ChildStart::Stream::null;
    auto child = ChildProcess::start(start);
    if (!child)
        return std::unexpected(core::text_error(ErrorKind::Other, core::text::share_needs_xdg_email,
                                                {{"error", child.error().display_text()}}));

    auto channel = std::make_shared<ShareHandle::Channel>();
    auto sender = std::make_shared<OutcomeSender>(channel);
    if (auto watched = watch_program(std::move(*child), [sender](ProgramEnd end) { sender->send(mail_outcome(end)); });
        !watched)
        return std::unexpected(watched.error());
    return ShareHandle(std::move(channel));
}

} // namespace vorna::platform

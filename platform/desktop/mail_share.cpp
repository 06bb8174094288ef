#include "platform/desktop/mail_share.h"

#include <sys/wait.h>

#include <chrono>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "core/naming/white_space.h"
#include "platform/desktop/program_start.h"
#include "platform/mounts/child_process.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

using base::ErrorKind;
using base::OsError;

struct ShareHandle::Channel {
    std::mutex mutex;
    std::optional<ShareOutcome> outcome;
    bool sender_gone = false;
};

namespace {

constexpr auto mail_error_output_wait = std::chrono::seconds(1);

// The status xdg-email ends with when it finds no mail program to hand the
// message to ("a required tool could not be found").
constexpr int mail_tool_not_found_status = 3;

// The last line that says something: the tool's own conclusion, after the
// complaints of every helper it tried.
std::string last_line(std::string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find_last_of('\n');
        const std::string_view line = newline == std::string_view::npos ? text : text.substr(newline + 1);
        const std::string trimmed = core::trim_white_space(line);
        if (!trimmed.empty()) return trimmed;
        if (newline == std::string_view::npos) break;
        text = text.substr(0, newline);
    }
    return {};
}

// Reports the end when it is destroyed, so a waiter that dies without an
// outcome still lets the handle know.
class OutcomeSender {
public:
    explicit OutcomeSender(std::shared_ptr<ShareHandle::Channel> channel) : channel_(std::move(channel)) {}
    OutcomeSender(OutcomeSender&&) = default;
    ~OutcomeSender() {
        if (!channel_) return;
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

void mail_stderr_reader(base::UniqueFd pipe, std::promise<std::string> sent) {
    std::string kept;
    std::string piece;
    while (pipe) {
        piece.clear();
        if (!read_some(pipe, piece, 4096)) break;
        if (kept.size() < mail_error_output_limit) kept.append(piece, 0, mail_error_output_limit - kept.size());
    }
    pipe.reset();
    sent.set_value(core::trim_white_space(base::utf8_lossy(kept)));
}

void mail_waiter(ChildProcess child, std::future<std::string> error_output, OutcomeSender sender) {
    const auto status = child.wait_until(std::chrono::steady_clock::now() + std::chrono::hours(24 * 365 * 50));
    if (!status || *status < 0) {
        sender.send(std::unexpected(core::text_error(ErrorKind::Other, core::text::mail_end_unconfirmed,
                                                     {{"error", OsError::os(ECHILD).display_text()}})));
        return;
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        sender.send({});
        return;
    }
    std::string text;
    if (error_output.valid() && error_output.wait_for(mail_error_output_wait) == std::future_status::ready) {
        try {
            text = error_output.get();
        } catch (const std::future_error&) {
            // The reader went without a word: the message carries none.
        }
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == mail_tool_not_found_status) {
        sender.send(std::unexpected(
            core::text_error(ErrorKind::Other, core::text::no_mail_program, {{"output", last_line(text)}})));
        return;
    }
    sender.send(std::unexpected(core::text_error(ErrorKind::Other, core::text::mail_window_not_opened,
                                                 {{"status", exit_status_text(*status)}, {"output", text}})));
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
    std::promise<std::string> error_output;
    auto error_text = error_output.get_future();
    try {
        std::thread(mail_stderr_reader, std::move(child->error()), std::move(error_output)).detach();
    } catch (const std::system_error&) {
        // Without its reader the waiter still reports the exit, with no text.
    }
    try {
        std::thread(mail_waiter, std::move(*child), std::move(error_text), OutcomeSender(channel)).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(OsError::os(error.code().value()));
    }
    return ShareHandle(std::move(channel));
}

} // namespace vorna::platform

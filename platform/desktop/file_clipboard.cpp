#include "platform/desktop/file_clipboard.h"

#include <sys/wait.h>

#include <future>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "core/fs/siphash.h"
#include "core/fs/write_all.h"
#include "core/naming/white_space.h"
#include "platform/app_env/clipboard_holder.h"
#include "platform/app_env/clipboard_text.h"
#include "platform/desktop/program_start.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::platform {

namespace {

using base::ErrorKind;
using base::OsError;

constexpr auto clipboard_write_time_limit = std::chrono::seconds(5);
OsError clipboard_error(core::TextId row) { return core::text_error(ErrorKind::Other, row); }
// The system's own words, when the failure has them.
OsError write_error(const OsError& cause) {
    if (cause.text_row == core::text::program_exit_code)
        return core::text_error(ErrorKind::Other, core::text::clipboard_tool_exit_code, cause.text_values);
    if (cause.text_row == core::text::program_not_done_in_time)
        return core::text_error(ErrorKind::Other, core::text::clipboard_tool_not_done_in_time, cause.text_values);
    if (cause.text_row) return clipboard_error(core::text::clipboard_not_written);
    return core::text_error(ErrorKind::Other, core::text::clipboard_not_written_because,
                            {{"detail", cause.display_text()}});
}

std::vector<std::string> clipboard_read_command(std::optional<std::string_view> type) {
    if (clipboard_tool_available("wl-paste")) {
        if (!type) return {"wl-paste", "--list-types"};
        return {"wl-paste", "--no-newline", "--type", std::string(*type)};
    }
    return {"xclip", "-selection", "clipboard", "-t", type ? std::string(*type) : std::string("TARGETS"), "-o"};
}

bool is_blank(std::string_view text) { return core::trim_white_space(text).empty(); }

std::optional<core::ClipboardList> parse_file_list(std::string_view type, std::string_view content) {
    if (type == copied_files_type) return core::parse_copied_files(content);
    auto paths = core::parse_uri_list(content);
    if (paths.empty()) return std::nullopt;
    return core::ClipboardList{.paths = std::move(paths), .cut = false};
}

} // namespace

std::optional<std::string_view> file_list_type(std::span<const std::string> types) {
    for (const auto wanted : {copied_files_type, uri_list_type}) {
        for (const auto& type : types) {
            if (type == wanted) return wanted;
        }
    }
    return std::nullopt;
}

std::vector<std::string> clipboard_type_lines(std::string_view output) {
    std::vector<std::string> lines;
    const std::string text = base::utf8_lossy(output);
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (end < text.size() && line.ends_with('\r')) line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::expected<std::vector<std::string>, OsError> list_clipboard_types(std::stop_token stop) {
    const auto run = run_clipboard_tool(clipboard_read_command(std::nullopt),
                                        std::chrono::steady_clock::now() + clipboard_read_time_limit,
                                        clipboard_read_limit, ClipboardOverflow::fail, stop);
    if (!run) {
        if (run.error().end != ClipboardToolEnd::start_failed) return std::unexpected(clipboard_error(core::text::clipboard_types_unreadable));
        if (run.error().start_error.is_not_found())
            return std::unexpected(core::text_error(ErrorKind::Unsupported, core::text::clipboard_tool_missing));
        return std::unexpected(run.error().start_error);
    }
    if (!WIFEXITED(run->wait_status) || WEXITSTATUS(run->wait_status) != 0)
        return std::unexpected(clipboard_error(core::text::clipboard_types_unreadable));
    return clipboard_type_lines(run->output);
}

std::optional<std::string> read_clipboard_type(std::string_view type, std::stop_token stop) {
    const auto run = run_clipboard_tool(clipboard_read_command(type),
                                        std::chrono::steady_clock::now() + clipboard_read_time_limit,
                                        clipboard_read_limit, ClipboardOverflow::fail, stop);
    if (!run || !WIFEXITED(run->wait_status) || WEXITSTATUS(run->wait_status) != 0) return std::nullopt;
    if (!base::is_valid_utf8(run->output) || is_blank(run->output)) return std::nullopt;
    return run->output;
}

std::uint64_t clipboard_stamp(std::span<const std::string> types, std::optional<std::string_view> content) {
    std::string bytes;
    const auto append_u64 = [&](std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    append_u64(types.size());
    for (const auto& type : types) {
        bytes += type;
        bytes.push_back('\xff');
    }
    append_u64(content ? 1 : 0);
    if (content) {
        bytes += *content;
        bytes.push_back('\xff');
    }
    return core::siphash13(0, 0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::expected<void, OsError> ToolFileClipboard::write_files(const core::ClipboardList& files) const {
    const std::string payload = core::encode_copied_files(files);
    ChildStart start{.with_input = true};
    start.argv = clipboard_tool_available("wl-copy")
                     ? std::vector<std::string>{"wl-copy", "--type", std::string(copied_files_type)}
                     : std::vector<std::string>{"xclip", "-selection", "clipboard", "-t",
                                                std::string(copied_files_type), "-i"};
    start.output = ChildStart::Stream::null;
    start.error = ChildStart::Stream::null;
    start.own_process_group = true;
    const auto deadline = std::chrono::steady_clock::now() + clipboard_write_time_limit;
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(child.error());
    const pid_t group = child->pid();
    if (!child->input()) return std::unexpected(clipboard_error(core::text::clipboard_not_written));

    // The writer owns the input: closing it when done is the tool's end of input.
    std::promise<std::expected<void, OsError>> written;
    auto outcome = written.get_future();
    try {
        std::thread([input = std::move(child->input()), payload, sent = std::move(written)]() mutable {
            sent.set_value(core::send_all(input.get(), payload));
        }).detach();
    } catch (const std::system_error&) {
        return std::unexpected(clipboard_error(core::text::clipboard_not_written));
    }

    if (auto waited = wait_child_timeout(std::move(*child), clipboard_write_time_limit, false); !waited)
        return std::unexpected(write_error(waited.error()));
    if (outcome.wait_until(deadline) != std::future_status::ready)
        return std::unexpected(clipboard_error(core::text::clipboard_not_written));
    const auto result = outcome.get();
    if (!result) return std::unexpected(write_error(result.error()));
    hold_clipboard_by(group);
    return {};
}

std::expected<ClipboardFilesRead, OsError> ToolFileClipboard::read_files_with_stamp(std::stop_token stop) const {
    auto types = list_clipboard_types(stop);
    if (!types) return std::unexpected(types.error());
    const auto type = file_list_type(*types);
    if (!type) return ClipboardFilesRead{.files = std::nullopt, .stamp = platform::clipboard_stamp(*types, std::nullopt)};
    const auto content = read_clipboard_type(*type, stop);
    if (!content) return std::unexpected(clipboard_error(core::text::clipboard_files_unreadable));
    auto files = parse_file_list(*type, *content);
    if (!files) return std::unexpected(clipboard_error(core::text::clipboard_files_unreadable));
    return ClipboardFilesRead{.files = std::move(files), .stamp = platform::clipboard_stamp(*types, *content)};
}

std::expected<std::optional<core::ClipboardList>, OsError> ToolFileClipboard::read_files(std::stop_token stop) const {
    auto read = read_files_with_stamp(stop);
    if (!read) return std::unexpected(read.error());
    return std::move(read->files);
}

std::optional<std::uint64_t> ToolFileClipboard::clipboard_stamp(std::stop_token stop) const {
    const auto types = list_clipboard_types(stop);
    if (!types) return std::nullopt;
    const auto type = file_list_type(*types);
    if (!type) return platform::clipboard_stamp(*types, std::nullopt);
    const auto content = read_clipboard_type(*type, stop);
    if (!content) return std::nullopt;
    return platform::clipboard_stamp(*types, *content);
}

std::expected<core::FileClipboardContent, core::FileClipboardError>
ToolFileClipboard::read(std::stop_token stop) const {
    using core::FileClipboardError;
    auto types = list_clipboard_types(stop);
    if (!types) {
        const auto kind = types.error().kind == ErrorKind::Unsupported ? FileClipboardError::Kind::Unsupported
                                                                        : FileClipboardError::Kind::Other;
        return std::unexpected(FileClipboardError{kind, types.error().display_text()});
    }
    const auto type = file_list_type(*types);
    if (!type) return core::FileClipboardContent{platform::clipboard_stamp(*types, std::nullopt), std::nullopt};
    const auto unreadable = std::unexpected(FileClipboardError{FileClipboardError::Kind::Other,
                                                               std::string(core::ui_text(core::UiLanguage::Korean, core::text::clipboard_files_unreadable))});
    const auto content = read_clipboard_type(*type, stop);
    if (!content) return core::FileClipboardContent{std::nullopt, unreadable};
    const std::uint64_t stamp = platform::clipboard_stamp(*types, *content);
    auto files = parse_file_list(*type, *content);
    if (!files) return core::FileClipboardContent{stamp, unreadable};
    return core::FileClipboardContent{stamp, std::move(files)};
}

std::expected<void, std::string> ToolFileClipboard::write(const core::ClipboardList& list) const {
    auto written = write_files(list);
    if (!written) return std::unexpected(written.error().display_text());
    return {};
}

} // namespace vorna::platform

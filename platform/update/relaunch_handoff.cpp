#include "platform/update/relaunch_handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/hex_digits.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/instance_log.h"
#include "platform/probes/small_file.h"

namespace vorna::platform {

namespace {

constexpr std::string_view marker_folder_prefix = "vorna-update-";
constexpr auto wait_round = std::chrono::milliseconds(100);
constexpr auto longest_wait = std::chrono::seconds(29);

std::optional<std::string> take_variable(const char* name) {
    const char* value = std::getenv(name);
    std::optional<std::string> text;
    if (value != nullptr && base::is_valid_utf8(value)) text = value;
    return text;
}

// Whether /proc/<pid>/stat still shows a live process (not a zombie).
bool process_alive(std::uint32_t pid) {
    // A read that fails once the file is open means the process has just ended.
    const std::optional<std::string> read = read_small_file("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return false;
    const std::string& text = *read;
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) return false;
    const std::size_t state = text.find_first_not_of(' ', paren + 1);
    return state != std::string::npos && text[state] != 'Z';
}

std::filesystem::path canonical_or_as_written(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

bool is_hex_token(std::string_view token) {
    return token.size() == 48 && base::all_hex_digits(token);
}

bool is_name(const std::filesystem::path& component) {
    return !component.empty() && component != "." && component != "..";
}

std::expected<void, std::string> write_marker(const StartupConfirmation& confirmation) {
    if (!is_hex_token(confirmation.token)) return std::unexpected(std::string("토큰 형식"));
    const std::filesystem::path& marker = confirmation.marker;
    const std::filesystem::path folder = marker.parent_path();
    if (folder.empty() || marker.filename().empty()) return std::unexpected(std::string("폴더 없음"));
    if (marker.filename() != "restarted") return std::unexpected(std::string("표식 위치"));
    const std::string folder_name = folder.filename().string();
    if (!is_name(folder.filename()) || !base::is_valid_utf8(folder_name) || folder_name.size() < marker_folder_prefix.size() ||
        !folder_name.starts_with(marker_folder_prefix))
        return std::unexpected(std::string("표식 위치"));
    const std::filesystem::path temp = env_value("TMPDIR").value_or("/tmp");
    if (canonical_or_as_written(folder.parent_path()) != canonical_or_as_written(temp))
        return std::unexpected(std::string("표식 위치"));
    base::UniqueFd file(::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file) return std::unexpected(base::OsError::last_os().display_text());
    std::string_view rest = confirmation.token;
    while (!rest.empty()) {
        const ssize_t n = ::write(file.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(base::OsError::last_os().display_text());
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::mutex slot_lock;
std::optional<StartupConfirmation> slot;

} // namespace

std::optional<std::uint32_t> parse_wait_pid(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return pid;
}

std::optional<StartupConfirmation> take_update_handoff() {
    const std::optional<std::string> marker = take_variable("VORNA_UPDATE_MARKER");
    const std::optional<std::string> token = take_variable("VORNA_UPDATE_TOKEN");
    const std::optional<std::string> wait = take_variable("VORNA_UPDATE_WAIT_PID");
    // Programs started later must not inherit them.
    ::unsetenv("VORNA_UPDATE_MARKER");
    ::unsetenv("VORNA_UPDATE_TOKEN");
    ::unsetenv("VORNA_UPDATE_WAIT_PID");
    if (wait) {
        const std::optional<std::uint32_t> pid = parse_wait_pid(*wait);
        if (pid && *pid != static_cast<std::uint32_t>(::getpid())) {
            const auto start = std::chrono::steady_clock::now();
            while (process_alive(*pid) && std::chrono::steady_clock::now() - start <= longest_wait)
                std::this_thread::sleep_for(wait_round);
        }
    }
    if (!marker || !token) return std::nullopt;
    return StartupConfirmation{.marker = *marker, .token = *token};
}

std::expected<void, std::string> confirm_update_startup(StartupConfirmation confirmation) {
    auto written = write_marker(confirmation);
    instance_log(std::string("update startup confirmed: ") + (written ? "true" : "false"));
    return written;
}

void keep_update_handoff(std::optional<StartupConfirmation> confirmation) {
    std::lock_guard guard(slot_lock);
    slot = std::move(confirmation);
}

std::optional<StartupConfirmation> take_kept_update_handoff() {
    std::lock_guard guard(slot_lock);
    return std::exchange(slot, std::nullopt);
}

} // namespace vorna::platform

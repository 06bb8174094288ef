#include "core/remote/remote_error.h"

namespace vorna::core {

LocalizedMessage RemoteError::to_message() const {
    struct Texts {
        LocalizedMessage operator()(const InvalidAddress&) const { return LocalizedMessage(375); }
        LocalizedMessage operator()(const ConnectFailed& e) const {
            return LocalizedMessage(369).with_arg("code", std::to_string(e.code));
        }
        LocalizedMessage operator()(const FolderNotFound&) const { return LocalizedMessage(370); }
        LocalizedMessage operator()(const Cancelled&) const { return LocalizedMessage(371); }
        LocalizedMessage operator()(const OpenFailed& e) const { return LocalizedMessage(372).with_arg("why", e.why); }
        LocalizedMessage operator()(const CredentialsRequired&) const { return LocalizedMessage(373); }
        LocalizedMessage operator()(const CredentialsRejected&) const { return LocalizedMessage(374); }
    };
    return std::visit(Texts{}, error);
}

std::expected<std::string, RemoteError> answer_mount_prompt(MountCredentials& context, MountPrompt prompt) {
    if (prompt == MountPrompt::choice) return std::unexpected(RemoteError{RemoteError::OpenFailed{"gio mount"}});
    if (!context.credentials) return std::unexpected(RemoteError{RemoteError::CredentialsRequired{}});
    switch (prompt) {
    case MountPrompt::user:
        if (context.user_given) return std::unexpected(RemoteError{RemoteError::CredentialsRejected{}});
        context.user_given = true;
        return context.credentials->user;
    case MountPrompt::password:
        if (context.password_given) return std::unexpected(RemoteError{RemoteError::CredentialsRejected{}});
        context.password_given = true;
        return context.credentials->password;
    case MountPrompt::domain:
    case MountPrompt::choice:
        break;
    }
    return std::string();
}

namespace {

// "(name:1234): Domain-LEVEL **: ..." or "(name:1234): LEVEL **: ...".
bool is_library_log_line(std::string_view line) {
    if (!line.starts_with('(')) return false;
    const std::size_t close = line.find("): ");
    if (close == std::string_view::npos) return false;
    const std::string_view head = line.substr(1, close - 1);
    const std::size_t colon = head.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == head.size()) return false;
    for (char c : head.substr(colon + 1))
        if (c < '0' || c > '9') return false;
    return line.find(" **", close) != std::string_view::npos;
}

bool is_monitor_complaint(std::string_view line) {
    return line.starts_with("invoking IsSupported() failed for remote volume monitor");
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string gio_failure_text(std::string_view output) {
    std::string own;
    std::string other;
    for (std::size_t at = 0; at <= output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = trimmed(output.substr(at, end - at));
        at = end + 1;
        if (line.empty() || is_library_log_line(line) || is_monitor_complaint(line)) continue;
        std::string& kept = line.starts_with("gio: ") ? own : other;
        if (!kept.empty()) kept += '\n';
        kept += line;
    }
    if (!own.empty()) return own;
    if (!other.empty()) return other;
    return std::string(trimmed(output));
}

} // namespace vorna::core

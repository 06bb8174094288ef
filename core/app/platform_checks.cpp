#include "core/app/platform_checks.h"

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One line of a text, without its line end, and where the next one starts.
struct Line {
    std::string_view text;
    std::size_t next = 0;
};

// Cuts one line from `text` starting at `from`; "\n" and "\r\n" end lines.
Line line_at(std::string_view text, std::size_t from) {
    const std::size_t end = text.find('\n', from);
    std::string_view line = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return {line, end == std::string_view::npos ? text.size() : end + 1};
}

std::string_view trim_leading_space(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view trim_trailing_space(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

} // namespace

bool is_application_file(PlatformStyle style, std::string_view name, bool is_folder) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string extension = ascii_lower(name.substr(dot + 1));
    switch (style) {
    case PlatformStyle::mac:
        return extension == "app";
    case PlatformStyle::windows:
        return !is_folder && (extension == "exe" || extension == "lnk");
    case PlatformStyle::linux:
        return !is_folder && extension == "desktop";
    }
    return false;
}

bool is_absolute_local_path(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos || text.find("://") != std::string_view::npos)
        return false;
    if (text.front() == '/') return true;
    if (text.size() < 3) return false;
    if (is_ascii_letter(text[0]) && text[1] == ':' && (text[2] == '/' || text[2] == '\\')) return true;
    return text.starts_with("\\\\");
}

std::optional<std::string> local_path_from_gio_info(std::string_view output) {
    static constexpr std::string_view prefix = "local path: ";
    for (std::size_t at = 0; at < output.size();) {
        const Line line = line_at(output, at);
        at = line.next;
        const std::string_view text = trim_leading_space(line.text);
        if (!text.starts_with(prefix)) continue;
        const std::string_view rest = text.substr(prefix.size());
        if (rest.empty()) return std::nullopt;
        return std::string(rest);
    }
    return std::nullopt;
}

std::optional<MountPromptKind> gio_mount_prompt_kind(std::string_view output) {
    // gio waits for an answer on the last line; output ending in a line end
    // has gone past any question, so its (empty) last line asks nothing.
    const std::size_t last_break = output.rfind('\n');
    std::string_view line = last_break == std::string_view::npos ? output : output.substr(last_break + 1);
    line = trim_trailing_space(line);
    if (!line.ends_with(':')) return std::nullopt;
    line.remove_suffix(1);
    if (const std::size_t bracket = line.find(" ["); bracket != std::string_view::npos) line = line.substr(0, bracket);
    if (line == "User") return MountPromptKind::user;
    if (line == "Domain") return MountPromptKind::domain;
    if (line == "Password") return MountPromptKind::password;
    if (line == "Choice") return MountPromptKind::choice;
    return std::nullopt;
}

} // namespace vorna::core

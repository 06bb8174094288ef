#include "ui/script/check_support.h"

#include <algorithm>

#include "base/utf8.h"
#include "ui/script/script_path_guard.h"

namespace vorna::ui {

namespace {

bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool counts_as_absolute(std::string_view path) {
    if (path.empty() || path.front() == '/') return true;
    if (path.size() < 2) return false;
    return (ascii_letter(path[0]) && path[1] == ':') || (path[0] == '\\' && path[1] == '\\');
}

} // namespace

std::vector<std::string> keep_absolute_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(kept), counts_as_absolute);
    return kept;
}

std::string forward_slashes(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string normalize_separators(std::string_view text) {
    std::string out = forward_slashes(text);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

bool inside_scenario_folder(std::string_view path_bytes, std::string_view scenario_folder) {
    return resolve_script_path(base::utf8_lossy(path_bytes), scenario_folder).has_value();
}

std::string format_with_error(std::string_view context, std::string_view error) {
    std::string out(context);
    out.append(": ").append(error);
    return out;
}

std::string format_with_error(std::string_view context, const base::OsError& error) {
    return format_with_error(context, error.display_text());
}

std::string not_set_message(std::string_view name) {
    return std::string(name) + "가 설정되어 있지 않습니다";
}

std::string missing_color_message() {
    return "color가 없습니다";
}

std::string clipboard_read_error(std::string_view error) {
    return "시스템 클립보드를 읽지 못했습니다: " + std::string(error);
}

} // namespace vorna::ui

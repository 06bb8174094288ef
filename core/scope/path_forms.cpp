#include "core/scope/path_forms.h"

#include <algorithm>

#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

// The looser test of `path_text_eq`: any second byte ":" counts.
bool looks_windows(std::string_view path) {
    return path.size() >= 2 && ((path[0] == '\\' && path[1] == '\\') || path[1] == ':');
}

} // namespace

std::string_view without_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

std::string_view without_trailing_separators(std::string_view text) {
    const auto end = text.find_last_not_of("/\\");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string trim_path_separators(std::string_view path) {
    if (path.empty()) return {};
    if (is_windows_style_path(path)) {
        const auto end = path.find_last_not_of("/\\");
        if (end == std::string_view::npos) return "/";
        std::string rest(path.substr(0, end + 1));
        if (rest.size() == 2 && path.size() > 2) rest += '\\';
        return rest;
    }
    const auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return "/";
    return std::string(path.substr(0, end + 1));
}

bool path_text_eq(std::string_view a, std::string_view b) {
    if (looks_windows(a) && looks_windows(b)) return path_key(a) == path_key(b);
    return a == b;
}

bool same_path_text(std::string_view a, std::string_view b) {
    return path_text_eq(trim_path_separators(a), trim_path_separators(b));
}

std::string trimmed_native_path(std::string_view path) {
    if (path.empty()) return {};
    const std::string collapsed = collapse_separators(native_path(path));
    const std::string_view trimmed = without_trailing_slashes(collapsed);
    return trimmed.empty() ? "/" : std::string(trimmed);
}

std::string fold_path_case(std::string_view path) {
    const std::string trimmed = trimmed_native_path(path);
    if (is_ascii(trimmed)) return ascii_lower(trimmed);
    return nfd_text(case_folded(nfd_text(trimmed)));
}

std::size_t path_piece_count(std::string_view path) {
    if (path == "/") return 1;
    return static_cast<std::size_t>(std::ranges::count(path, '/')) + 1;
}

std::vector<std::string> path_components(std::string_view path) {
    const std::string collapsed = collapse_separators(native_path(path));
    const char separator = is_windows_style_path(collapsed) ? '\\' : '/';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= collapsed.size()) {
        const std::size_t end = std::min(collapsed.find(separator, start), collapsed.size());
        if (end > start) names.emplace_back(collapsed.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::optional<std::string> strip_base_prefix(std::string_view path, std::string_view base) {
    const std::string_view p = without_trailing_slashes(path);
    const std::string_view b = without_trailing_slashes(base);
    if (!p.starts_with(b)) return std::nullopt;
    const std::string_view rest = p.substr(b.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return std::string(rest);
}

} // namespace vorna::core

#include "core/path/path.h"

#include <string.h>

#include <algorithm>
#include <unordered_set>

#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_slash(char c) {
    return c == '/';
}

bool is_backslash(char c) {
    return c == '\\';
}

bool has_drive(std::string_view path) {
    return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':';
}

template <class IsSeparator>
std::optional<std::size_t> root_len(std::string_view t, IsSeparator is_sep) {
    if (t.empty()) return std::nullopt;
    if (is_sep(t[0])) {
        if (t.size() == 1 || !is_sep(t[1])) return 1;
        if (t.size() < 3) return std::nullopt;
        std::size_t server_end = 2;
        while (server_end < t.size() && !is_sep(t[server_end])) ++server_end;
        if (server_end == 2 || server_end == t.size()) return std::nullopt;
        std::size_t share_end = server_end + 1;
        while (share_end < t.size() && !is_sep(t[share_end])) ++share_end;
        if (share_end == server_end + 1) return std::nullopt;
        return share_end < t.size() ? share_end + 1 : share_end;
    }
    if (has_drive(t)) return (t.size() > 2 && is_sep(t[2])) ? 3 : 2;
    return std::nullopt;
}

template <class IsSeparator>
std::string_view trim_trailing(std::string_view text, IsSeparator is_sep) {
    while (!text.empty() && is_sep(text.back())) text.remove_suffix(1);
    return text;
}

template <class IsSeparator>
std::string_view last_component(std::string_view path, IsSeparator is_sep) {
    const std::string_view trimmed = trim_trailing(path, is_sep);
    for (std::size_t i = trimmed.size(); i > 0; --i) {
        if (is_sep(trimmed[i - 1])) return trimmed.substr(i);
    }
    return trimmed;
}

std::string replaced(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

}  // namespace

bool is_windows_style_path(std::string_view path) {
    return path.size() >= 2 && (has_drive(path) || (path[0] == '\\' && path[1] == '\\'));
}

bool is_any_separator(char c) {
    return c == '/' || c == '\\';
}

std::optional<std::size_t> path_root_len(std::string_view path) {
    return root_len(path, is_any_separator);
}

std::string normalize_path(std::string_view path) {
    // In a POSIX path a backslash is part of a name. Swapping it with "/" keeps
    // such paths apart from all others: every other normalized form is free of "/".
    const bool posix_backslash = !is_windows_style_path(path) && path.find('\\') != std::string_view::npos;
    std::string out(path);
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        } else if (c == '\\' && posix_backslash) {
            c = '/';
        }
    }
    const std::optional<std::size_t> root = root_len(out, is_backslash);
    if (root && std::all_of(out.begin() + static_cast<std::ptrdiff_t>(*root), out.end(), is_backslash)) {
        out.resize(*root);
        if (out.size() > 1 && out.starts_with("\\\\") && out.back() != '\\') out.push_back('\\');
    } else {
        out.resize(trim_trailing(out, is_backslash).size());
    }
    if (has_drive(path) && out.size() >= 2 && out[1] == ':' && out[0] >= 'A' && out[0] <= 'Z') {
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    }
    return out;
}

std::string path_key(std::string_view path) {
    std::string normalized = normalize_path(path);
    if (!is_windows_style_path(path)) return normalized;
    return lower_case(normalized);
}

std::string native_path(std::string_view path) {
    if (!is_windows_style_path(path)) return std::string(path);
    std::string out = replaced(path, '/', '\\');
    if (out[1] == ':' && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::string collapse_separators(std::string_view path) {
    const bool windows = is_windows_style_path(path);
    const char sep = windows ? '\\' : '/';
    std::string out;
    out.reserve(path.size());
    if (windows && path.starts_with("\\\\")) {
        out.append("\\\\");
        path.remove_prefix(2);
    }
    bool after_sep = false;
    for (char c : path) {
        if (c == sep && after_sep) continue;
        after_sep = c == sep;
        out.push_back(c);
    }
    return out;
}

bool path_within(std::string_view path, std::string_view base) {
    const std::string p = collapse_separators(native_path(path));
    const std::string b = collapse_separators(native_path(base));
    const char sep = is_windows_style_path(b) ? '\\' : '/';
    const auto is_sep = [sep](char c) { return c == sep; };
    const std::string_view p_trimmed = trim_trailing(p, is_sep);
    const std::string_view b_trimmed = trim_trailing(b, is_sep);
    if (p_trimmed == b_trimmed) return true;
    return p.size() > b_trimmed.size() && p.starts_with(b_trimmed) && p[b_trimmed.size()] == sep;
}

bool path_key_within(std::string_view path, std::string_view base) {
    const std::string p = path_key(path);
    const std::string b = path_key(base);
    if (p == b) return true;
    const std::string_view b_trimmed = trim_trailing(b, is_backslash);
    return p.size() > b_trimmed.size() && p.starts_with(b_trimmed) && p[b_trimmed.size()] == '\\';
}

std::string_view path_file_name(std::string_view path) {
    // Nearly every path asked (an entry's name is read from its path) is
    // absolute and ends in a name: the text after the last "/".
    // memrchr rather than rfind, which steps back a byte at a time: a sort
    // of a large folder reads each name several times.
    if (path.size() > 1 && path.front() == '/' && path.back() != '/') {
        const auto* slash = static_cast<const char*>(::memrchr(path.data(), '/', path.size()));
        return path.substr(static_cast<std::size_t>(slash - path.data()) + 1);
    }
    if (is_windows_style_path(path)) return last_component(path, is_any_separator);
    return last_component(path, is_slash);
}

std::string_view path_last_component(std::string_view path) {
    return last_component(path, is_any_separator);
}

std::string_view dotted_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out;
    join_path_to(folder, name, out);
    return out;
}

void join_path_to(std::string_view folder, std::string_view name, std::string& out) {
    out.assign(folder);
    if (!is_windows_style_path(folder)) {
        if (out.empty() || out.back() != '/') out.push_back('/');
    } else if (!is_any_separator(out.back())) {
        const bool backslash_form = folder.find('\\') != std::string_view::npos &&
                                    folder.find('/') == std::string_view::npos;
        out.push_back(backslash_form ? '\\' : '/');
    }
    out.append(name);
}

std::optional<std::string> path_parent(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const bool windows = is_windows_style_path(path);
    const auto is_sep = [windows](char c) { return windows ? is_any_separator(c) : c == '/'; };
    const std::optional<std::size_t> root = root_len(path, is_sep);
    if (!root || path.size() <= *root) return std::nullopt;
    const std::string_view trimmed = trim_trailing(path, is_sep);
    std::size_t last = trimmed.size();
    while (last > 0 && !is_sep(trimmed[last - 1])) --last;
    if (last == 0) return std::nullopt;
    const std::size_t sep_at = last - 1;
    if (sep_at < *root) return std::string(path.substr(0, *root));
    return std::string(path.substr(0, sep_at));
}

std::vector<std::string> ancestor_chain(std::string_view path, std::optional<std::string_view> base) {
    std::string c = replaced(path, '/', '\\');
    const std::optional<std::size_t> c_root = root_len(c, is_backslash);
    if (!(c_root && *c_root == c.size())) c.resize(trim_trailing(c, is_backslash).size());

    char sep = '\\';
    std::string full;
    std::string top;
    const bool posix = !path.empty() && path[0] == '/' && (path.size() == 1 || !path.starts_with("//"));
    if (posix) {
        sep = '/';
        full.assign(trim_trailing(path, is_slash));
        if (full.empty()) full.push_back('/');
        top.push_back('/');
    } else {
        if (!c_root) return {c};
        full = c;
        top = c.substr(0, *c_root);
    }
    if (base && path_key_within(full, *base)) {
        // A POSIX base is kept as spelled: its backslashes belong to names
        // (the key test above already told them apart from separators).
        top = posix ? std::string(*base) : replaced(*base, '/', '\\');
    }

    std::vector<std::string> chain{top};
    const auto is_sep = [sep](char ch) { return ch == sep; };
    const std::string_view top_trimmed = trim_trailing(top, is_sep);
    const bool on_boundary = top_trimmed.size() == full.size() ||
                             (top_trimmed.size() < full.size() &&
                              !base::is_continuation_byte(full[top_trimmed.size()]));
    if (!on_boundary) return chain;

    std::string running(top_trimmed);
    const std::string_view rest = std::string_view(full).substr(top_trimmed.size());
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(sep, start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) {
            running.push_back(sep);
            running.append(rest.substr(start, end - start));
            chain.push_back(running);
        }
        start = end + 1;
    }
    return chain;
}

std::vector<std::string> hierarchy_columns(std::string_view path, std::string_view base) {
    std::vector<std::string> chain = ancestor_chain(path, base);
    const std::vector<std::string> full = ancestor_chain(path);
    if (chain.empty() || full.empty() || path_key(full.front()) == path_key(chain.front())) return chain;
    chain.insert(chain.begin(), full.front());
    return chain;
}

bool contains_path_key(std::span<const std::string> list, std::string_view path) {
    const std::string key = path_key(path);
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return path_key(item) == key; });
}

std::size_t add_unique_paths(std::vector<std::string>& list, std::span<const std::string> paths) {
    // One key per path, listed or added: a long list merges in linear time.
    std::unordered_set<std::string> keys;
    keys.reserve(list.size() + paths.size());
    for (const std::string& item : list) keys.insert(path_key(item));
    std::size_t added = 0;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        const std::optional<std::size_t> root = path_root_len(path);
        if (root && *root == path.size()) continue;
        if (!keys.insert(path_key(path)).second) continue;
        list.push_back(path);
        ++added;
    }
    return added;
}

void remove_paths_by_key(std::vector<std::string>& list, std::span<const std::string> paths) {
    std::unordered_set<std::string> keys;
    for (const std::string& path : paths) keys.insert(path_key(path));
    std::erase_if(list, [&](const std::string& item) { return keys.contains(path_key(item)); });
}

}  // namespace vorna::core

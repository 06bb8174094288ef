#include "core/settings/mimeapps.h"

#include <vector>

#include "base/ascii.h"
#include "core/naming/white_space.h"

namespace vorna::core {

namespace {

// Typed files may carry any Unicode white space around keys and values.
std::string trim_line(std::string_view text) { return trim_white_space(text); }

// Each line's own text, without its line end: the line feed (or the end of
// the text) and every carriage return just before it. Taking all of them, not
// one, lets a rewrite that ends each line with a single line feed read back
// the same lines, so rewriting again changes nothing.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_header(std::string_view trimmed) { return trimmed.starts_with('['); }

std::string normalized_id(std::string_view id) {
    std::string once = trim_line(id);
    while (once.ends_with(';')) once.pop_back();
    return trim_line(once);
}

} // namespace

std::optional<std::string> mimeapps_find_line(std::string_view text, std::string_view key) {
    bool inside = false;
    for (std::string_view line : split_lines(text)) {
        const std::string trimmed = trim_line(line);
        if (is_header(trimmed)) {
            inside = trimmed == default_applications_header;
            continue;
        }
        if (!inside) continue;
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string_view::npos || trim_line(std::string_view(trimmed).substr(0, eq)) != key) continue;
        const std::string value = trim_line(std::string_view(trimmed).substr(eq + 1));
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::string mimeapps_set_default(std::string_view text, std::string_view key, const std::optional<std::string>& value) {
    std::vector<std::string> out;
    enum class Section { Before, Inside, After } section = Section::Before;
    bool found_section = false;
    bool written = false;
    std::size_t insert_at = 0;
    for (std::string_view line : split_lines(text)) {
        const std::string trimmed = trim_line(line);
        if (is_header(trimmed)) {
            if (section == Section::Inside) section = Section::After;
            if (section == Section::Before && trimmed == default_applications_header) {
                section = Section::Inside;
                found_section = true;
                out.emplace_back(line);
                insert_at = out.size();
                continue;
            }
            out.emplace_back(line);
            continue;
        }
        if (section != Section::Inside) {
            out.emplace_back(line);
            continue;
        }
        const std::size_t eq = trimmed.find('=');
        if (eq != std::string_view::npos && trim_line(std::string_view(trimmed).substr(0, eq)) == key) {
            if (value && !written) {
                out.push_back(std::string(key) + "=" + *value);
                written = true;
                insert_at = out.size();
            }
            continue;
        }
        out.emplace_back(line);
        if (!trimmed.empty()) insert_at = out.size();
    }
    if (value && !written) {
        std::string entry = std::string(key) + "=" + *value;
        if (found_section) {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(entry));
        } else {
            if (!out.empty() && !trim_line(out.back()).empty()) out.emplace_back();
            out.emplace_back(default_applications_header);
            out.push_back(std::move(entry));
        }
    }
    std::string joined;
    for (const std::string& line : out) joined.append(line).append(1, '\n');
    if (joined.empty()) joined = "\n";
    return joined;
}

bool desktop_ids_equal(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a && !b) return true;
    if (!a || !b) return normalized_id(a ? *a : *b).empty();
    const std::string x = normalized_id(*a);
    const std::string y = normalized_id(*b);
    return base::equal_ignoring_ascii_case(x, y);
}

} // namespace vorna::core

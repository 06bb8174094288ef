#include "core/naming/white_space.h"

#include <vector>

#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

constexpr std::size_t name_length_limit = 60;

std::string encode(const std::vector<char32_t>& code_points, std::size_t begin, std::size_t end) {
    std::string out;
    for (std::size_t i = begin; i < end; ++i) base::append_utf8(out, code_points[i]);
    return out;
}

} // namespace

std::string trim_white_space(std::string_view text) {
    const std::vector<char32_t> code_points = to_code_points(text);
    std::size_t begin = 0;
    std::size_t end = code_points.size();
    while (begin < end && is_white_space(code_points[begin])) ++begin;
    while (end > begin && is_white_space(code_points[end - 1])) --end;
    if (begin == 0 && end == code_points.size()) return std::string(text);
    return encode(code_points, begin, end);
}

std::optional<std::string> collapse_whitespace(std::string_view name) {
    std::vector<char32_t> collapsed;
    bool pending_space = false;
    for (char32_t c : to_code_points(name)) {
        if (is_white_space(c)) {
            pending_space = !collapsed.empty();
            continue;
        }
        if (pending_space) collapsed.push_back(U' ');
        pending_space = false;
        collapsed.push_back(c);
    }
    if (collapsed.size() > name_length_limit) collapsed.resize(name_length_limit);
    while (!collapsed.empty() && collapsed.back() == U' ') collapsed.pop_back();
    if (collapsed.empty()) return std::nullopt;
    return encode(collapsed, 0, collapsed.size());
}

} // namespace vorna::core

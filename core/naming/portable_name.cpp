#include "core/naming/portable_name.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

constexpr std::size_t max_name_bytes = 255;
constexpr std::u32string_view forbidden_characters = U"\"*/:<>?\\|";

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_reserved_device_name(std::string_view stem) {
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    const std::string lowered = lower_case(stem);
    if (std::find(plain.begin(), plain.end(), lowered) != plain.end()) return true;
    return lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt")) && lowered[3] >= '1' &&
           lowered[3] <= '9';
}

}  // namespace

std::optional<NameIssue> portable_name_issue(std::string_view name) {
    const std::vector<char32_t> chars = to_code_points(name);
    const bool blank = std::all_of(chars.begin(), chars.end(), is_white_space);
    const bool bad_character = std::any_of(chars.begin(), chars.end(), [](char32_t c) {
        return is_control(c) || forbidden_characters.find(c) != std::u32string_view::npos;
    });
    const bool bad_ending = !name.empty() && (name.back() == ' ' || name.back() == '.');
    const std::string_view stem = name.substr(0, name.find('.'));
    if (blank || name == "." || name == ".." || bad_character || bad_ending || name.size() > max_name_bytes ||
        is_reserved_device_name(stem)) {
        return NameIssue::unusable;
    }
    return std::nullopt;
}

}  // namespace vorna::core

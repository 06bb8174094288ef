#include "core/text/name_display.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vorna::core {

namespace {

bool is_name_control(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 ||
           code == 0x2029;
}

} // namespace

std::string name_display_form(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(name, at, code);
        if (length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        if (!is_name_control(code)) {
            out.append(name, at, length);
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
        }
        at += length;
    }
    return out;
}

} // namespace vorna::core

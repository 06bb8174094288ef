#include "core/text/debug_form.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vorna::core {
using base::decode_utf8;

void append_debug_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        std::size_t length = base::decode_utf8(text, i, code);
        if (length == 0) {
            out += "\uFFFD";
            ++i;
            continue;
        }
        switch (code) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
            } else {
                out.append(text, i, length);
            }
        }
        i += length;
    }
    out += '"';
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    append_debug_quoted(out, text);
    return out;
}

} // namespace vorna::core

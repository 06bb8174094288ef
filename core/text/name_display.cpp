#include "core/text/name_display.h"

#include "base/utf8.h"

namespace vorna::core {

std::string name_display_form(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        base::DrawnPiece piece = base::visible_piece(name, at);
        out += piece.drawn;
        at += piece.length;
    }
    return out;
}

} // namespace vorna::core

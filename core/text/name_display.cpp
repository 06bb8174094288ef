#include "core/text/name_display.h"

#include "base/utf8.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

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

std::string name_and_detail(UiLanguage language, std::string_view name, std::string_view detail) {
    return fill_placeholders(ui_text(language, text::name_and_detail),
                             {{"name", name_display_form(name)}, {"detail", detail}});
}

std::string label_and_value(UiLanguage language, std::string_view label, std::string_view value) {
    return fill_placeholders(ui_text(language, text::name_and_detail), {{"name", label}, {"detail", value}});
}

} // namespace vorna::core

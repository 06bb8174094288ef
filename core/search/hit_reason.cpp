#include "core/search/hit_reason.h"

#include "core/text/duration_label.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

std::string semantic_hit_reason(UiLanguage language, std::uint8_t semantic_kind, std::optional<double> seconds) {
    const auto at = [&](TextId row) {
        return fill_placeholders(ui_text(language, row), {{"time", whole_seconds_label(saturated_whole_seconds(*seconds))}});
    };
    switch (semantic_kind) {
    case 2: return std::string(ui_text(language, text::hit_reason_picture));
    case 3:
        if (seconds) return at(text::hit_reason_scene);
        break;
    case 4:
        if (seconds) return at(text::hit_reason_sound);
        break;
    default: break;
    }
    return std::string(ui_text(language, text::hit_reason_content));
}

} // namespace vorna::core

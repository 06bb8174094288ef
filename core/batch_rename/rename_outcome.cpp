#include "core/batch_rename/rename_outcome.h"

#include <algorithm>
#include <string_view>

#include "core/text/name_display.h"
#include "core/text/os_error_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

std::string RenameOutcome::main_text(UiLanguage language) const {
    switch (kind) {
    case Kind::Invalid: {
        auto first = std::find_if(statuses.begin(), statuses.end(),
                                  [](RenameStatus status) { return status != RenameStatus::Usable; });
        if (first == statuses.end()) return std::string(ui_text(language, text::check_the_name));
        return std::string(ui_text(language, *first == RenameStatus::Unusable ? text::unusable_name : text::name_in_use));
    }
    case Kind::NestedItems: return std::string(ui_text(language, text::rename_folder_with_contents));
    case Kind::Changed: return fill_placeholders(ui_text(language, text::rename_item_changed), {{"path", name_display_form(path)}});
    case Kind::InUse: return fill_placeholders(ui_text(language, text::name_in_use_at_path), {{"path", name_display_form(path)}});
    case Kind::Failed: break;
    }
    return error ? error_text(language, *error) : message;
}

std::string RenameOutcome::render(UiLanguage language) const {
    std::string text = main_text(language);
    for (const std::string& item : not_restored) {
        text += '\n';
        text += fill_placeholders(ui_text(language, text::item_not_restored), {{"path", name_display_form(item)}});
    }
    return text;
}

} // namespace vorna::core

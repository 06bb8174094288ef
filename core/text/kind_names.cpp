#include "core/text/kind_names.h"

#include "base/ascii.h"
#include "core/naming/extension_kinds.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/text/unicode_case.h"

#include <array>
#include <utility>

namespace vorna::core {

namespace {

TextId kind_text(KindName name) {
    switch (name) {
    case KindName::text_document: return text::text_document_kind;
    case KindName::pdf: return text::pdf_kind;
    case KindName::word: return text::word_document_kind;
    case KindName::spreadsheet: return text::spreadsheet_kind;
    case KindName::presentation: return text::presentation_kind;
    case KindName::image: return text::image_kind;
    case KindName::audio: return text::audio_kind;
    case KindName::video: return text::movie_kind;
    case KindName::archive: return text::archive_kind;
    case KindName::app: return text::application_kind;
    case KindName::disk_image: return text::disk_image_kind;
    case KindName::none: break;
    }
    return text::extension_file_kind;
}

TextId kind_text_of_lowered(std::string_view lowered) {
    const ExtensionKinds* row = extension_kinds(lowered);
    return row == nullptr ? text::extension_file_kind : kind_text(row->kind_name);
}

constexpr std::string_view file_suffix = " 파일";

} // namespace

TextId kind_text_id(std::string_view name, bool is_file) {
    if (!is_file) return text::folder;
    // Empty for no dot, a leading dot (.profile) and a trailing one (file.).
    const std::string_view dotted = dotted_extension(name);
    if (dotted.empty()) return text::document_kind;
    const std::string_view extension = dotted.substr(1);
    if (!is_ascii(extension)) {
        // Full lower-casing: a few letters outside ASCII lower to ASCII ones.
        return kind_text_of_lowered(lower_case(extension));
    }
    // Known extensions are short words: anything longer is none of them.
    if (extension.size() <= 8) {
        char lowered[8];
        for (std::size_t i = 0; i < extension.size(); ++i) {
            lowered[i] = base::ascii_lower(extension[i]);
        }
        return kind_text_of_lowered(std::string_view(lowered, extension.size()));
    }
    return text::extension_file_kind;
}

std::string kind_name_ko(TextId kind, std::string_view name) {
    if (kind == 0) return {};
    if (kind != text::extension_file_kind) return std::string(ui_text(UiLanguage::Korean, kind));
    // A label kept from an earlier name (renamed since, or stored) may outlive its extension.
    const std::string_view dotted = dotted_extension(name);
    if (dotted.empty()) return kind_name_ko(kind_text_id(name, true), name);
    return fill_placeholders(ui_text(UiLanguage::Korean, text::extension_file_kind),
                             {{"ext", upper_case(dotted.substr(1))}});
}

std::string kind_name_ko(std::string_view name, bool is_file) {
    return kind_name_ko(kind_text_id(name, is_file), name);
}

std::string localized_kind_name(UiLanguage language, std::string_view korean) {
    if (language == UiLanguage::Korean) {
        return std::string(korean);
    }
    // "압축 파일" ends like an extension label, so named kinds are matched first.
    if (korean == ui_text(UiLanguage::Korean, text::folder)) {
        return std::string(ui_text(language, text::folder));
    }
    for (TextId id = text::document_kind; id <= text::disk_image_kind; ++id) {
        if (korean == ui_text(UiLanguage::Korean, id)) {
            return std::string(ui_text(language, id));
        }
    }
    if (korean.ends_with(file_suffix)) {
        const std::string_view extension = korean.substr(0, korean.size() - file_suffix.size());
        return fill_placeholders(ui_text(language, text::extension_file_kind), {{"ext", extension}});
    }
    return std::string(korean);
}

} // namespace vorna::core

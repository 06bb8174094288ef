#include "core/text/kind_names.h"

#include "base/ascii.h"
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

constexpr std::pair<std::string_view, TextId> kinds_by_extension[] = {
    {"md", 577},   {"txt", 577},     {"rtf", 577},  {"pdf", 578},  {"doc", 579},  {"docx", 579},  {"pages", 579},
    {"xls", 580},  {"xlsx", 580},    {"csv", 580},  {"numbers", 580}, {"ppt", 581}, {"pptx", 581}, {"key", 581},
    {"png", 582},  {"jpg", 582},     {"jpeg", 582}, {"gif", 582},  {"bmp", 582},  {"svg", 582},   {"webp", 582},
    {"heic", 582}, {"tiff", 582},    {"mp3", 583},  {"wav", 583},  {"m4a", 583},  {"aac", 583},   {"flac", 583},
    {"mp4", 584},  {"mov", 584},     {"mkv", 584},  {"avi", 584},  {"webm", 584}, {"zip", 585},   {"rar", 585},
    {"tar", 585},  {"7z", 585},      {"gz", 585},   {"app", 586},  {"dmg", 587},  {"iso", 587},
};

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
        const std::string lowered = lower_case(extension);
        for (const auto& [known, id] : kinds_by_extension) {
            if (lowered == known) return id;
        }
        return text::extension_file_kind;
    }
    // Known extensions are short words: anything longer is none of them.
    if (extension.size() <= 8) {
        char lowered[8];
        for (std::size_t i = 0; i < extension.size(); ++i) {
            lowered[i] = base::ascii_lower(extension[i]);
        }
        const std::string_view key(lowered, extension.size());
        for (const auto& [known, id] : kinds_by_extension) {
            if (key == known) return id;
        }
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

#include "core/query/query_words.h"

#include <array>
#include <bit>

#include "core/entry/query_terms.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

using KindLabels = std::array<std::string_view, ui_language_count>;

// Rows in bit order, columns in the order of UiLanguage.
constexpr std::array<KindLabels, 8> kind_labels = {{
    {"앱", "Apps", "アプリ", "Apps", "Apps", "Apps"},
    {"폴더", "Folders", "フォルダ", "Carpetas", "Dossiers", "Ordner"},
    {"문서", "Documents", "書類", "Documentos", "Documents", "Dokumente"},
    {"PDF", "PDF", "PDF", "PDF", "PDF", "PDF"},
    {"사진", "Photos", "写真", "Fotos", "Photos", "Fotos"},
    {"동영상", "Videos", "ビデオ", "Vídeos", "Vidéos", "Videos"},
    {"오디오", "Audio", "オーディオ", "Audio", "Audio", "Audio"},
    {"압축 파일", "Archives", "圧縮ファイル", "Comprimidos", "Archives", "Archive"},
}};

} // namespace

std::vector<std::string> query_plain_terms(std::string_view text) {
    std::vector<std::string> plain;
    for (std::string& term : split_query_terms(text)) {
        if (!is_query_filter_token(term)) plain.push_back(std::move(term));
    }
    return plain;
}

std::vector<std::string> query_kind_filters(std::string_view text) {
    std::vector<std::string> kinds;
    for (const std::string& term : split_query_terms(text)) {
        const std::string lowered = lower_case(term);
        if (lowered.starts_with("kind:") && lowered.size() > 5) kinds.push_back(lowered.substr(5));
    }
    return kinds;
}

std::string_view kind_label(std::size_t bit, UiLanguage language) {
    if (bit >= kind_labels.size()) return {};
    return kind_labels[bit][static_cast<std::size_t>(language)];
}

std::optional<std::string> kind_filter_caption(KindSet kinds, UiLanguage language) {
    const unsigned named = kinds & 0xFFu;
    if (named == 0) return std::nullopt;
    const int lowest = std::countr_zero(named);
    std::string caption(kind_labels[static_cast<std::size_t>(lowest)][static_cast<std::size_t>(language)]);
    const int further = std::popcount(named) - 1;
    if (further == 0) return caption;
    const std::string count = std::to_string(further);
    switch (language) {
    case UiLanguage::Korean:
        return caption + " 외 " + count;
    case UiLanguage::Japanese:
        return caption + " ほか" + count + "件";
    default:
        return caption + " +" + count;
    }
}

} // namespace vorna::core

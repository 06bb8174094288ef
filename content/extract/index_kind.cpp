#include "content/extract/index_kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

constexpr std::array<std::string_view, 44> plain_text_extensions = {
    "txt",  "text", "md",  "markdown", "csv",    "tsv", "log",  "json", "jsonl", "yaml", "yml",
    "toml", "ini",  "rst", "tex",      "srt",    "vtt", "eml",  "ics",  "swift", "py",   "js",
    "jsx",  "ts",   "tsx", "vue",      "svelte", "css", "scss", "go",   "rs",    "java", "kt",
    "c",    "cc",   "cpp", "h",        "hpp",    "cs",  "rb",   "php",  "sh",    "zsh",  "sql"};
constexpr std::array<std::string_view, 4> markup_extensions = {"htm", "html", "xml", "svg"};
constexpr std::array<std::string_view, 12> package_extensions = {"odt",  "ods",  "odp",  "key",  "docx",  "docm",
                                                                 "xlsx", "xlsm", "pptx", "pptm", "pages", "numbers"};

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

} // namespace

std::optional<IndexKind> text_kind_of_extension(std::string_view extension) {
    if (listed(plain_text_extensions, extension)) return IndexKind::plain_text;
    if (listed(markup_extensions, extension)) return IndexKind::markup;
    if (extension == "rtf") return IndexKind::rich_text;
    if (extension == "pdf") return IndexKind::pdf;
    if (listed(package_extensions, extension)) return IndexKind::package_document;
    return std::nullopt;
}

std::optional<IndexKind> index_kind_of_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = core::lower_case(name.substr(dot + 1));
    const std::string_view ext = extension;
    if (ext.size() == 4) {
        if (ext == "hwpx") return IndexKind::hwp_document;
        if (ext == "jpeg" || ext == "heic" || ext == "heif" || ext == "webp" || ext == "tiff")
            return IndexKind::picture;
        if (ext == "aiff" || ext == "aifc" || ext == "flac" || ext == "opus") return IndexKind::sound;
        if (ext == "mpeg" || ext == "webm") return IndexKind::video;
    } else if (ext.size() == 3) {
        if (ext == "hwp") return IndexKind::hwp_document;
        constexpr std::array<std::string_view, 5> pictures = {"jpg", "png", "gif", "tif", "bmp"};
        constexpr std::array<std::string_view, 9> sounds = {"wav", "mp3", "m4a", "m4b", "aac",
                                                            "aif", "caf", "ogg", "wma"};
        constexpr std::array<std::string_view, 7> videos = {"mp4", "mov", "m4v", "avi", "mpg", "3gp", "mkv"};
        if (listed(pictures, ext)) return IndexKind::picture;
        if (listed(sounds, ext)) return IndexKind::sound;
        if (listed(videos, ext)) return IndexKind::video;
    }
    return text_kind_of_extension(ext);
}

} // namespace vorna::content

#include "core/entry/file_kind.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

constexpr std::string_view video_extensions[] = {"mp4", "mov", "m4v", "avi", "mpg", "3gp", "mkv", "mpeg", "webm"};
constexpr std::string_view image_extensions[] = {"jpg", "png", "gif", "tif", "bmp", "ico", "dng",
                                    "jpeg", "heic", "heif", "webp", "tiff", "avif"};
constexpr std::string_view audio_extensions[] = {"wav", "mp3", "m4a", "aac", "aif", "caf", "ogg", "aiff", "flac", "aifc", "opus"};
constexpr std::string_view document_extensions[] = {
    "pdf",  "txt",  "text", "md",    "markdown", "rtf",  "csv",  "tsv",  "log",  "json",  "jsonl",
    "yaml", "yml",  "toml", "ini",   "html",     "htm",  "xml",  "svg",  "rst",  "tex",   "srt",
    "vtt",  "eml",  "ics",  "swift", "py",       "js",   "jsx",  "ts",   "tsx",  "vue",   "svelte",
    "css",  "scss", "go",   "rs",    "java",     "kt",   "c",    "cc",   "cpp",  "h",     "hpp",
    "cs",   "rb",   "php",  "sh",    "zsh",      "sql",  "docx", "docm", "xlsx", "xlsm",  "pptx",
    "pptm", "odt",  "ods",  "odp",   "pages",    "numbers", "key"};
// Office and word-processor formats that count as documents for the kind
// filter although they are not in the index's document table.
constexpr std::string_view more_document_extensions[] = {"md",  "pdf",  "doc",  "xls",  "ppt",  "txt",   "rtf",  "key",
                                            "hwp", "csv",  "docx", "xlsx", "pptx", "hwpx", "pages", "numbers"};
constexpr std::string_view app_extensions[] = {"appimage", "desktop", "app", "exe"};
constexpr std::string_view archive_extensions[] = {"7z", "gz", "xz", "zip", "rar", "tar", "tgz", "bz2", "dmg", "iso", "pkg"};

// Pictures the thumbnail workers decode themselves, and videos they take frames of.
constexpr std::string_view decoded_picture_extensions[] = {"png", "jpg", "gif", "bmp", "jpeg", "webp"};
constexpr std::string_view preview_video_extensions[] = {"mp4", "mov", "m4v", "avi", "mkv",
                                                         "wmv", "mpg", "webm", "mpeg"};

constexpr std::array<std::string_view, 8> kind_words = {"app",   "folder", "document", "pdf",
                                                        "image", "video",  "audio",    "archive"};

template <std::size_t N>
bool listed(const std::string_view (&words)[N], std::string_view word) {
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string_view> category_of_lowered(std::string_view ext) {
    if (listed(video_extensions, ext)) return "video";
    if (listed(image_extensions, ext)) return "image";
    if (listed(audio_extensions, ext)) return "audio";
    if (listed(document_extensions, ext)) return "document";
    return std::nullopt;
}

bool word_matches(std::string_view word, std::string_view ext, bool is_dir) {
    if (word == "app") return listed(app_extensions, ext);
    if (word == "folder") return is_dir && ext != "app";
    if (is_dir) return false;
    if (word == "archive") return listed(archive_extensions, ext);
    if (word == "document") return listed(document_extensions, ext) || listed(more_document_extensions, ext);
    return ext == word || category_of_lowered(ext) == word;
}

void fnv1a(std::uint64_t& hash, std::string_view bytes) {
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
}

}  // namespace

std::string_view name_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

bool kind_matches(std::string_view name, bool is_dir, std::string_view kinds) {
    const std::string ext = lower_case(name_extension(name));
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = kinds.find('|', start);
        const std::string_view word = kinds.substr(start, bar == std::string_view::npos ? kinds.npos : bar - start);
        if (word_matches(word, ext, is_dir)) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

std::optional<std::string_view> media_category(std::string_view extension) {
    return category_of_lowered(lower_case(extension));
}

MediaKind media_kind_of(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    const std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::optional<std::string_view> category = media_category(name_extension(name));
    if (category == "audio") return MediaKind::Audio;
    if (category == "video") return MediaKind::Video;
    return MediaKind::None;
}

PreviewKind preview_kind_for_name(std::string_view name) {
    const std::string ext = ascii_lower(name_extension(name));
    if (listed(decoded_picture_extensions, ext)) return PreviewKind::Picture;
    if (listed(preview_video_extensions, ext)) return PreviewKind::Video;
    if (ext == "pdf") return PreviewKind::Pdf;
    if (ext == "heic" || ext == "heif") return PreviewKind::HeifPicture;
    return PreviewKind::None;
}

std::size_t name_stem_len(std::string_view name, bool is_dir) {
    if (is_dir) return name.size();
    const std::size_t dot = name.rfind('.');
    return (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
}

std::string thumbnail_cache_key(std::string_view path, std::uint64_t size, std::int64_t modified_ms,
                                std::uint32_t pixels) {
    std::string text(path);
    text += fmt::format("{}{}{}{}{}{}", '\0', size, '\0', modified_ms, '\0', pixels);
    std::uint64_t first = 0xcbf29ce484222325ull;
    std::uint64_t second = 0x84222325cbf29ce4ull;
    fnv1a(first, text);
    fnv1a(second, text);
    return fmt::format("{:016x}{:016x}", first, second);
}

std::optional<std::uint8_t> kind_word_index(std::string_view word) {
    const auto found = std::find(kind_words.begin(), kind_words.end(), word);
    if (found == kind_words.end()) return std::nullopt;
    return static_cast<std::uint8_t>(found - kind_words.begin());
}

std::optional<std::string> kind_filter_names(std::uint16_t kinds) {
    if (kinds == 0) return std::nullopt;
    std::string names;
    for (std::size_t bit = 0; bit < kind_words.size(); ++bit) {
        if ((kinds & (1u << bit)) == 0) continue;
        if (!names.empty()) names += '|';
        names += kind_words[bit];
    }
    return names;
}

}  // namespace vorna::core

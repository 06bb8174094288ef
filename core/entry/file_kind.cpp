#include "core/entry/file_kind.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "core/naming/extension_kinds.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

constexpr std::array<std::string_view, 8> kind_words = {"app",   "folder", "document", "pdf",
                                                        "image", "video",  "audio",    "archive"};

std::optional<std::string_view> category_of_lowered(std::string_view ext) {
    const ExtensionKinds* row = extension_kinds(ext);
    if (row == nullptr) return std::nullopt;
    switch (row->listing) {
    case ListingCategory::video: return "video";
    case ListingCategory::image: return "image";
    case ListingCategory::audio: return "audio";
    case ListingCategory::none: break;
    }
    if (row->text != DocumentText::none) return "document";
    return std::nullopt;
}

bool word_matches(std::string_view word, std::string_view ext, bool is_dir) {
    const ExtensionKinds* row = extension_kinds(ext);
    if (word == "app") return row != nullptr && row->app_filter;
    if (word == "folder") return is_dir && ext != "app";
    if (is_dir) return false;
    if (word == "archive") return row != nullptr && row->storage == StorageGroup::archives;
    // Office and word-processor formats count as documents for the filter
    // although their text is not read.
    if (word == "document") {
        return row != nullptr && (row->text != DocumentText::none || row->storage == StorageGroup::documents);
    }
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
    const ExtensionKinds* row = extension_kinds(ascii_lower(name_extension(name)));
    if (row == nullptr) return PreviewKind::None;
    switch (row->preview) {
    case PreviewClass::picture: return PreviewKind::Picture;
    case PreviewClass::video: return PreviewKind::Video;
    case PreviewClass::pdf: return PreviewKind::Pdf;
    case PreviewClass::heif: return PreviewKind::HeifPicture;
    case PreviewClass::none: break;
    }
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

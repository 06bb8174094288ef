#include "content/extract/index_kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/naming/unicode.h"
#include "core/search/document_text.h"

namespace vorna::content {

namespace {

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

} // namespace

// The folder search's table is the one list of formats whose text is read;
// its kinds are the first five index kinds.
static_assert(static_cast<int>(IndexKind::plain_text) == static_cast<int>(core::TextKind::PlainText));
static_assert(static_cast<int>(IndexKind::markup) == static_cast<int>(core::TextKind::Markup));
static_assert(static_cast<int>(IndexKind::rich_text) == static_cast<int>(core::TextKind::RichText));
static_assert(static_cast<int>(IndexKind::pdf) == static_cast<int>(core::TextKind::Pdf));
static_assert(static_cast<int>(IndexKind::package_document) == static_cast<int>(core::TextKind::OfficeDocument));

std::optional<IndexKind> text_kind_of_extension(std::string_view extension) {
    const std::optional<core::TextKind> kind = core::text_kind_of_extension(extension);
    if (!kind) return std::nullopt;
    return static_cast<IndexKind>(static_cast<std::uint8_t>(*kind));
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

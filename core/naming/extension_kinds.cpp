#include "core/naming/extension_kinds.h"

#include <algorithm>
#include <array>

namespace vorna::core {

namespace {

using L = ListingCategory;
using T = DocumentText;
using S = StorageGroup;
using P = PreviewClass;
using K = KindName;
using I = IndexMedia;
using G = FileKind;

// The index's sounds and videos first, in the order its records of the media
// engines list them, then its pictures in that order, then the rest by extension.
//  extension    listing   text           storage       preview     kind name         index       glyph                app filter
constexpr auto rows = std::to_array<ExtensionKinds>({
    {"wav",      L::audio, T::none,       S::audio,     P::none,    K::audio,         I::sound,   G::Audio,            false},
    {"mp3",      L::audio, T::none,       S::audio,     P::none,    K::audio,         I::sound,   G::Audio,            false},
    {"m4a",      L::audio, T::none,       S::audio,     P::none,    K::audio,         I::sound,   G::Audio,            false},
    {"m4b",      L::none,  T::none,       S::other,     P::none,    K::none,          I::sound,   G::Other,            false},
    {"aac",      L::audio, T::none,       S::audio,     P::none,    K::audio,         I::sound,   G::Audio,            false},
    {"aiff",     L::audio, T::none,       S::audio,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"aif",      L::audio, T::none,       S::other,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"aifc",     L::audio, T::none,       S::other,     P::none,    K::none,          I::sound,   G::Other,            false},
    {"caf",      L::audio, T::none,       S::other,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"flac",     L::audio, T::none,       S::audio,     P::none,    K::audio,         I::sound,   G::Audio,            false},
    {"ogg",      L::audio, T::none,       S::audio,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"opus",     L::audio, T::none,       S::other,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"wma",      L::none,  T::none,       S::other,     P::none,    K::none,          I::sound,   G::Audio,            false},
    {"mp4",      L::video, T::none,       S::videos,    P::video,   K::video,         I::video,   G::Video,            false},
    {"mov",      L::video, T::none,       S::videos,    P::video,   K::video,         I::video,   G::Video,            false},
    {"m4v",      L::video, T::none,       S::videos,    P::video,   K::none,          I::video,   G::Video,            false},
    {"avi",      L::video, T::none,       S::videos,    P::video,   K::video,         I::video,   G::Video,            false},
    {"mpeg",     L::video, T::none,       S::videos,    P::video,   K::none,          I::video,   G::Video,            false},
    {"mpg",      L::video, T::none,       S::videos,    P::video,   K::none,          I::video,   G::Video,            false},
    {"3gp",      L::video, T::none,       S::other,     P::none,    K::none,          I::video,   G::Video,            false},
    {"mkv",      L::video, T::none,       S::videos,    P::video,   K::video,         I::video,   G::Video,            false},
    {"webm",     L::video, T::none,       S::videos,    P::video,   K::video,         I::video,   G::Video,            false},
    {"jpg",      L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"jpeg",     L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"png",      L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"heic",     L::image, T::none,       S::images,    P::heif,    K::image,         I::picture, G::Image,            false},
    {"heif",     L::image, T::none,       S::other,     P::heif,    K::none,          I::picture, G::Image,            false},
    {"webp",     L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"gif",      L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"tif",      L::image, T::none,       S::images,    P::none,    K::none,          I::picture, G::Image,            false},
    {"tiff",     L::image, T::none,       S::images,    P::none,    K::image,         I::picture, G::Image,            false},
    {"bmp",      L::image, T::none,       S::images,    P::picture, K::image,         I::picture, G::Image,            false},
    {"7z",       L::none,  T::none,       S::archives,  P::none,    K::archive,       I::none,    G::Archive,          false},
    {"app",      L::none,  T::none,       S::apps,      P::none,    K::app,           I::none,    G::AppBundle,        true},
    {"appimage", L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Other,            true},
    {"avif",     L::image, T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"bash",     L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"bz2",      L::none,  T::none,       S::archives,  P::none,    K::none,          I::none,    G::Archive,          false},
    {"c",        L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"cc",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"cpp",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"cr2",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"cs",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"css",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"csv",      L::none,  T::plain_text, S::documents, P::none,    K::spreadsheet,   I::none,    G::Spreadsheet,      false},
    {"dart",     L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"desktop",  L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Other,            true},
    {"dmg",      L::none,  T::none,       S::archives,  P::none,    K::disk_image,    I::none,    G::DiskImage,        false},
    {"dng",      L::image, T::none,       S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"doc",      L::none,  T::none,       S::documents, P::none,    K::word,          I::none,    G::Document,         false},
    {"docm",     L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Document,         false},
    {"docx",     L::none,  T::office,     S::documents, P::none,    K::word,          I::none,    G::Document,         false},
    {"eml",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"exe",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Other,            true},
    {"flv",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Video,            false},
    {"go",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"gz",       L::none,  T::none,       S::archives,  P::none,    K::archive,       I::none,    G::Archive,          false},
    {"h",        L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"hpp",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"htm",      L::none,  T::markup,     S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"html",     L::none,  T::markup,     S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"hwp",      L::none,  T::none,       S::documents, P::none,    K::none,          I::hwp,     G::Other,            false},
    {"hwpx",     L::none,  T::none,       S::documents, P::none,    K::none,          I::hwp,     G::Other,            false},
    {"icns",     L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"ico",      L::image, T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"ics",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"img",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::DiskImage,        false},
    {"ini",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"iso",      L::none,  T::none,       S::archives,  P::none,    K::disk_image,    I::none,    G::DiskImage,        false},
    {"java",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"js",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"json",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"jsonl",    L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"jsx",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"key",      L::none,  T::office,     S::documents, P::none,    K::presentation,  I::none,    G::Presentation,     false},
    {"kt",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"log",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Text,             false},
    {"lua",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"markdown", L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Markdown,         false},
    {"md",       L::none,  T::plain_text, S::documents, P::none,    K::text_document, I::none,    G::Markdown,         false},
    {"nef",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"numbers",  L::none,  T::office,     S::documents, P::none,    K::spreadsheet,   I::none,    G::Spreadsheet,      false},
    {"odp",      L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Presentation,     false},
    {"ods",      L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Spreadsheet,      false},
    {"odt",      L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Document,         false},
    {"oga",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Audio,            false},
    {"otf",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Font,             false},
    {"pages",    L::none,  T::office,     S::documents, P::none,    K::word,          I::none,    G::Document,         false},
    {"pdf",      L::none,  T::pdf,        S::documents, P::pdf,     K::pdf,           I::none,    G::Pdf,              false},
    {"php",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"pkg",      L::none,  T::none,       S::archives,  P::none,    K::none,          I::none,    G::InstallerPackage, false},
    {"ppt",      L::none,  T::none,       S::documents, P::none,    K::presentation,  I::none,    G::Presentation,     false},
    {"pptm",     L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Presentation,     false},
    {"pptx",     L::none,  T::office,     S::documents, P::none,    K::presentation,  I::none,    G::Presentation,     false},
    {"psd",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Image,            false},
    {"py",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"rar",      L::none,  T::none,       S::archives,  P::none,    K::archive,       I::none,    G::Archive,          false},
    {"raw",      L::none,  T::none,       S::images,    P::none,    K::none,          I::none,    G::Image,            false},
    {"rb",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"rs",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"rst",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"rtf",      L::none,  T::rich_text,  S::documents, P::none,    K::text_document, I::none,    G::Document,         false},
    {"scss",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"sh",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"sql",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"srt",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"svelte",   L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"svg",      L::none,  T::markup,     S::images,    P::none,    K::image,         I::none,    G::Image,            false},
    {"swift",    L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"tar",      L::none,  T::none,       S::archives,  P::none,    K::archive,       I::none,    G::Archive,          false},
    {"tex",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"text",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"tgz",      L::none,  T::none,       S::archives,  P::none,    K::none,          I::none,    G::Archive,          false},
    {"toml",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"ts",       L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"ts_video", L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Video,            false},
    {"tsv",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Spreadsheet,      false},
    {"tsx",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"ttc",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Font,             false},
    {"ttf",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Font,             false},
    {"txt",      L::none,  T::plain_text, S::documents, P::none,    K::text_document, I::none,    G::Text,             false},
    {"vtt",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"vue",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Other,            false},
    {"wmv",      L::none,  T::none,       S::videos,    P::video,   K::none,          I::none,    G::Video,            false},
    {"woff",     L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Font,             false},
    {"woff2",    L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Font,             false},
    {"xls",      L::none,  T::none,       S::documents, P::none,    K::spreadsheet,   I::none,    G::Spreadsheet,      false},
    {"xlsm",     L::none,  T::office,     S::other,     P::none,    K::none,          I::none,    G::Spreadsheet,      false},
    {"xlsx",     L::none,  T::office,     S::documents, P::none,    K::spreadsheet,   I::none,    G::Spreadsheet,      false},
    {"xml",      L::none,  T::markup,     S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"xz",       L::none,  T::none,       S::archives,  P::none,    K::none,          I::none,    G::Archive,          false},
    {"yaml",     L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"yml",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"zip",      L::none,  T::none,       S::archives,  P::none,    K::archive,       I::none,    G::Archive,          false},
    {"zsh",      L::none,  T::plain_text, S::other,     P::none,    K::none,          I::none,    G::Code,             false},
    {"zst",      L::none,  T::none,       S::other,     P::none,    K::none,          I::none,    G::Archive,          false},
});

// Row numbers in extension order, for a binary search: the listing asks for
// the kind of every entry.
constexpr std::array<std::uint8_t, rows.size()> by_extension = [] {
    std::array<std::uint8_t, rows.size()> order{};
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = static_cast<std::uint8_t>(i);
    std::ranges::sort(order, [](std::uint8_t a, std::uint8_t b) { return rows[a].extension < rows[b].extension; });
    return order;
}();

static_assert(rows.size() < 256);
// A folder's glyph comes from its being a folder, never from its extension.
static_assert(std::ranges::none_of(rows, [](const ExtensionKinds& row) { return row.glyph == FileKind::Folder; }));
static_assert([] {
    for (std::size_t i = 1; i < by_extension.size(); ++i) {
        if (rows[by_extension[i - 1]].extension == rows[by_extension[i]].extension) return false;
    }
    return true;
}(), "an extension has two rows");

// Extensions of up to seven bytes as one number (the bytes, then the length),
// the form the listing's lookups take: a few integer comparisons in place of
// text ones. Longer ones are found by the text search above.
constexpr std::size_t packed_limit = 7;

constexpr std::uint64_t packed_extension(std::string_view extension) {
    std::uint64_t packed = 0;
    for (const char c : extension) packed = (packed << 8) | static_cast<unsigned char>(c);
    return (packed << 8) | extension.size();
}

constexpr std::size_t packed_count = [] {
    std::size_t count = 0;
    for (const ExtensionKinds& row : rows) count += row.extension.size() <= packed_limit ? 1 : 0;
    return count;
}();

// The packed extensions in an open-addressed table of twice as many slots
// as there are rows, each found from its number's hash in a probe or two.
struct PackedSlot {
    std::uint64_t packed = 0;
    std::uint8_t row = 0xFF; // 0xFF: empty
};

constexpr int packed_slot_bits = 9;
static_assert((std::size_t{1} << packed_slot_bits) >= 2 * packed_count);
constexpr std::size_t packed_slot_mask = (std::size_t{1} << packed_slot_bits) - 1;

constexpr std::size_t packed_slot(std::uint64_t packed) {
    return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ULL) >> (64 - packed_slot_bits));
}

constexpr std::array<PackedSlot, std::size_t{1} << packed_slot_bits> packed_slots = [] {
    std::array<PackedSlot, std::size_t{1} << packed_slot_bits> slots{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].extension.size() > packed_limit) continue;
        const std::uint64_t packed = packed_extension(rows[i].extension);
        std::size_t slot = packed_slot(packed);
        while (slots[slot].row != 0xFF) slot = (slot + 1) & packed_slot_mask;
        slots[slot] = PackedSlot{packed, static_cast<std::uint8_t>(i)};
    }
    return slots;
}();

} // namespace

const ExtensionKinds* extension_kinds(std::string_view lowered_extension) {
    if (lowered_extension.size() <= packed_limit) {
        const std::uint64_t packed = packed_extension(lowered_extension);
        for (std::size_t slot = packed_slot(packed);; slot = (slot + 1) & packed_slot_mask) {
            const PackedSlot& held = packed_slots[slot];
            if (held.row == 0xFF) return nullptr;
            if (held.packed == packed) return &rows[held.row];
        }
    }
    const auto found = std::ranges::lower_bound(by_extension, lowered_extension, std::less<>{},
                                                [](std::uint8_t i) { return rows[i].extension; });
    if (found == by_extension.end() || rows[*found].extension != lowered_extension) return nullptr;
    return &rows[*found];
}

std::vector<std::string> index_media_extensions(std::initializer_list<IndexMedia> kinds) {
    std::vector<std::string> extensions;
    for (const ExtensionKinds& row : rows) {
        if (std::ranges::find(kinds, row.index) != kinds.end()) extensions.emplace_back(row.extension);
    }
    return extensions;
}

} // namespace vorna::core

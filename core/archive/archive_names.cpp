#include "core/archive/archive_names.h"

#include "base/ascii.h"
#include "core/archive/archive_model.h"

namespace vorna::core {

using Reader = ArchiveReader;
using Compression = TarCompression;

const std::array<ArchiveFormatRow, 14> archive_formats = {{
    {ArchiveFormat::TarGz, {".tar.gz", ".tgz"}, Reader::Tar, Compression::Gzip},
    {ArchiveFormat::TarBz2, {".tar.bz2", ".tbz2", ".tbz"}, Reader::Tar, Compression::Bzip2},
    {ArchiveFormat::TarXz, {".tar.xz", ".txz"}, Reader::Tar, Compression::Xz},
    {ArchiveFormat::TarZst, {".tar.zst", ".tzst"}, Reader::Tar, Compression::Zstd},
    {ArchiveFormat::TarLzma, {".tar.lzma", ".tlz"}, Reader::Tar, Compression::Lzma},
    {ArchiveFormat::TarZ, {".tar.z", ".taz"}, Reader::Tar, Compression::UnixCompress},
    {ArchiveFormat::Tar, {".tar"}, Reader::Tar, Compression::None},
    {ArchiveFormat::Zip, {".zip", ".zipx"}, Reader::Zip, Compression::None},
    {ArchiveFormat::SevenZ, {".7z"}, Reader::SevenZip, Compression::None},
    {ArchiveFormat::Rar, {".rar"}, Reader::Rar, Compression::None},
    {ArchiveFormat::Iso, {".iso"}, Reader::Iso, Compression::None},
    {ArchiveFormat::Cpio, {".cpio"}, Reader::Legacy, Compression::None},
    {ArchiveFormat::Xar, {".xar"}, Reader::Legacy, Compression::None},
    {ArchiveFormat::Ar, {".ar", ".a"}, Reader::Legacy, Compression::None},
}};

const ArchiveFormatRow* archive_format_row(ArchiveFormat format) {
    for (const ArchiveFormatRow& row : archive_formats)
        if (row.format == format) return &row;
    return nullptr;
}

namespace {

using base::ascii_lower;

struct SuffixMatch {
    ArchiveFormat format;
    std::size_t length;
};

std::optional<SuffixMatch> matching_suffix(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (const ArchiveFormatRow& row : archive_formats)
        for (const std::string_view suffix : row.suffixes)
            if (!suffix.empty() && lower.ends_with(suffix)) return SuffixMatch{row.format, suffix.size()};
    return std::nullopt;
}

} // namespace

ArchiveFormat archive_format_of(std::string_view path) {
    const auto name = normal_file_name_bytes(path);
    if (!name) return ArchiveFormat::None;
    const auto match = matching_suffix(*name);
    return match ? match->format : ArchiveFormat::None;
}

// The folder an extraction makes is named as the archive is, by its bytes.
std::string archive_stem(std::string_view path) {
    auto name = normal_file_name_bytes(path);
    if (!name) return {};
    // Lower-casing is ASCII only, so the suffix is as many bytes long in the
    // name as written.
    if (const auto match = matching_suffix(*name)) name->resize(name->size() - match->length);
    return *name;
}

std::optional<std::string> sanitize_entry_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
    std::string result;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
        if (!result.empty()) result += '/';
        result += part;
    }
    if (result.empty()) return std::nullopt;
    return result;
}

bool is_safe_item_name(std::string_view name) {
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    const auto kept = sanitize_entry_path(name);
    return kept && *kept == name;
}

std::optional<std::string> apple_double_target(std::string_view path) {
    if (path.size() > 8 && path.starts_with("__MACOSX/")) path.remove_prefix(9);
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!file.starts_with("._") || file.size() <= 2) return std::nullopt;
    std::string target;
    if (slash != std::string_view::npos) {
        target.assign(path.substr(0, slash));
        target += '/';
    }
    target += file.substr(2);
    const auto safe = sanitize_entry_path(target);
    if (!safe || *safe != target) return std::nullopt;
    return target;
}

} // namespace vorna::core

#include "core/archive/legacy_archive.h"
#include "core/text/text_ids.h"

#include <limits>

#include "base/hex_digits.h"

namespace vorna::core {

FsResult<std::vector<LegacyMember>> read_legacy_archive(ArchiveFormat format, ArchiveSource& source) {
    switch (format) {
    case ArchiveFormat::Ar: return read_ar_archive(source);
    case ArchiveFormat::Cpio: return read_cpio_archive(source);
    case ArchiveFormat::Xar: return read_xar_archive(source);
    case ArchiveFormat::Zip:
    case ArchiveFormat::Tar:
    case ArchiveFormat::TarGz:
    case ArchiveFormat::TarBz2:
    case ArchiveFormat::TarXz:
    case ArchiveFormat::TarZst:
    case ArchiveFormat::TarLzma:
    case ArchiveFormat::TarZ:
    case ArchiveFormat::SevenZ:
    case ArchiveFormat::Rar:
    case ArchiveFormat::Iso:
    case ArchiveFormat::None: break;
    }
    return fs_fail(invalid_data_text(text::archive_format_unsupported));
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int value_of_digit = base::hex_digit_value(c);
        if (value_of_digit < 0) return std::nullopt;
        const auto digit = static_cast<unsigned>(value_of_digit);
        if (digit >= base) return std::nullopt;
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace vorna::core

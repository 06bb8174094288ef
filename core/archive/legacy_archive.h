// The older archive formats we read ourselves: ar, cpio and xar. The readers
// only locate members; member_data copies their bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/archive/archive_names.h"
#include "core/archive/archive_source.h"

namespace vorna::core {

enum class MemberEncoding : std::uint8_t { Stored = 0, Deflate = 1, Bzip2 = 2, Lzma = 3 };

struct LegacyMember {
    std::optional<std::int64_t> modified;
    std::string path; // as the archive names it (its bytes), after the format's own clean-up
    std::uint64_t data_offset = 0;
    std::uint64_t data_length = 0;
    std::uint64_t size = 0; // 0 for folders, else the uncompressed size
    bool is_dir = false;
    bool is_file = false;
    MemberEncoding encoding = MemberEncoding::Stored;

    bool operator==(const LegacyMember&) const = default;
};

inline constexpr std::size_t max_legacy_members = 200000;

// The members in the archive's order. Codes other than ar, cpio and xar fail
// with "지원하지 않는 형식".
FsResult<std::vector<LegacyMember>> read_legacy_archive(ArchiveFormat format, ArchiveSource& source);

FsResult<std::vector<LegacyMember>> read_ar_archive(ArchiveSource& source);
FsResult<std::vector<LegacyMember>> read_cpio_archive(ArchiveSource& source);
FsResult<std::vector<LegacyMember>> read_xar_archive(ArchiveSource& source);

// An ar header field without trailing spaces and NULs. A name keeps its
// bytes, UTF-8 or not.
std::string ar_field_text(std::span<const std::uint8_t> field);

// ASCII header numbers of cpio: an optional "+", at least one digit, nothing
// else, no overflow; otherwise "cpio 헤더가 올바르지 않음".
FsResult<std::uint64_t> parse_cpio_hex(std::span<const std::uint8_t> field);
FsResult<std::uint64_t> parse_cpio_octal(std::span<const std::uint8_t> field);

// An optional "+" and at least one digit of the base, fitting 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base);

} // namespace vorna::core

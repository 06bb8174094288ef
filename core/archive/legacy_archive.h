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
    std::string path; // as the archive names it, after the format's own clean-up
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

// An ar header field as text: lossy UTF-8 without trailing spaces and NULs.
std::string ar_field_text(std::span<const std::uint8_t> field);

// ASCII header numbers of cpio: an optional "+", at least one digit, nothing
// else, no overflow; otherwise "cpio 헤더가 올바르지 않음".
FsResult<std::uint64_t> parse_cpio_hex(std::span<const std::uint8_t> field);
FsResult<std::uint64_t> parse_cpio_octal(std::span<const std::uint8_t> field);

// An optional "+" and at least one digit of the base, fitting 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base);

namespace legacy_text {
inline constexpr std::string_view unsupported = "지원하지 않는 형식";
inline constexpr std::string_view too_many = "항목이 너무 많음";
inline constexpr std::string_view member_cut = "항목 내용이 잘려 있음";
} // namespace legacy_text

namespace ar_text {
inline constexpr std::string_view not_ar = "ar 형식이 아님";
inline constexpr std::string_view header_cut = "ar 항목 머리가 잘려 있음";
inline constexpr std::string_view header_bad = "ar 항목 머리가 올바르지 않음";
inline constexpr std::string_view size_bad = "ar 크기가 올바르지 않음";
inline constexpr std::string_view data_cut = "ar 항목 내용이 잘려 있음";
inline constexpr std::string_view table_too_big = "ar 이름 표가 너무 큼";
inline constexpr std::string_view name_length_bad = "ar 이름 길이가 올바르지 않음";
inline constexpr std::string_view name_offset_bad = "ar 이름 위치가 올바르지 않음";
} // namespace ar_text

namespace cpio_text {
inline constexpr std::string_view no_trailer = "cpio에 끝 표시가 없음";
inline constexpr std::string_view not_cpio = "cpio 형식이 아님";
inline constexpr std::string_view header_bad = "cpio 헤더가 올바르지 않음";
inline constexpr std::string_view name_size_bad = "cpio 이름 크기가 올바르지 않음";
inline constexpr std::string_view entry_cut = "cpio 항목이 잘려 있음";
inline constexpr std::string_view size_bad = "cpio 크기가 올바르지 않음";
inline constexpr std::string_view data_cut = "cpio 항목 내용이 잘려 있음";
} // namespace cpio_text

} // namespace vorna::core

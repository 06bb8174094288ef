// xar archives: a binary header, a zlib-compressed XML table of contents and
// a heap of member data. The table is read by a small tag scanner that knows
// exactly the elements xar members need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/legacy_archive.h"

namespace vorna::core {

// Members in the order their file elements close: children before their
// folder. Member offsets are relative to heap_start.
FsResult<std::vector<LegacyMember>> read_xar(std::string_view toc, std::uint64_t heap_start,
                                             std::uint64_t file_length);

// The five named references and numeric references of Unicode scalar
// values; anything else stays as written.
std::string xml_unescape(std::string_view text);

// "2023-01-02T03:04:05Z" (fractions and trailing Zs allowed) as seconds
// since the epoch; no time for anything else.
std::optional<std::int64_t> parse_xar_time(std::string_view text);

namespace xar_text {
inline constexpr std::string_view not_xar = "xar 형식이 아님";
inline constexpr std::string_view bad_header = "xar 머리가 올바르지 않음";
inline constexpr std::string_view toc_too_big = "xar 목차가 너무 큼";
inline constexpr std::string_view bad_toc = "xar 목차가 올바르지 않음";
inline constexpr std::string_view too_deep = "xar 목차가 너무 깊음";
inline constexpr std::string_view path_too_long = "xar 경로가 너무 김";
inline constexpr std::string_view bad_offset = "xar 위치가 올바르지 않음";
inline constexpr std::string_view bad_length = "xar 길이가 올바르지 않음";
inline constexpr std::string_view bad_size = "xar 크기가 올바르지 않음";
inline constexpr std::string_view data_cut = "xar 항목 내용이 잘려 있음";
inline constexpr std::string_view unknown_encoding = "지원하지 않는 xar 압축 방식";
} // namespace xar_text

} // namespace vorna::core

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

} // namespace vorna::core

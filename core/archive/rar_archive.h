// RAR 4 and 5 archives, read through libarchive behind our own limits: the
// unpacked size of one member and of all members, the compression ratio of
// large members and the number of file headers.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/member_info.h"

namespace vorna::core {

struct RarLimits {
    std::uint64_t member_bytes = 8589934592;   // 8 GiB
    std::uint64_t total_bytes = 68719476736;   // 64 GiB
    std::uint64_t ratio_from = 16777216;       // members above 16 MiB ...
    std::uint64_t max_ratio = 4096;            // ... unpack at most 4096 times their packed size
    std::uint64_t max_headers = 200000;
};

// Gets the member's index, what is known of it, and a reader of its data
// (reads fail with the reader's own errors, already converted by from_rar
// when `error` below is set).
using RarVisitor = std::function<std::expected<void, ArchiveError>(std::uint64_t index, const MemberInfo& member,
                                                                     ByteReader& data)>;
// A stop test asked before each member.
using RarStopTest = std::function<bool()>;

// Walks the file headers in order. A read error of the data reader that the
// visitor passes back is mapped by rar_read_error.
std::expected<void, ArchiveError> read_rar_archive(std::string_view path, const CancelFlag& cancel,
                                                   const RarStopTest& stop, const RarVisitor& visitor);

} // namespace vorna::core

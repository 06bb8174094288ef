// Copying the data of one ar, cpio or xar member out of its archive into the
// size-limited writer of an extraction, decoding it on the way with the
// archive readers' decoders.
#pragma once

#include "core/archive/archive_limits.h"
#include "core/archive/archive_source.h"
#include "core/archive/legacy_archive.h"

namespace vorna::core {

// Errors of the writer (limits, cancel) come back unchanged, for the
// caller's ExtractBudget::take_limit_error.
FsResult<void> copy_legacy_entry_data(ArchiveSource& source, const LegacyMember& member, LimitedWriter& writer);

// The bytes data_offset .. data_offset + data_length of a source, in order.
class SourceRangeReader final : public ByteReader {
public:
    SourceRangeReader(ArchiveSource& source, std::uint64_t offset, std::uint64_t length)
        : source_(source), offset_(offset), left_(length) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;
    std::uint64_t left() const { return left_; }

private:
    ArchiveSource& source_;
    std::uint64_t offset_;
    std::uint64_t left_;
};

} // namespace vorna::core

// The tar family: plain tar and tar under gzip, bzip2, xz, Zstandard, LZMA or
// Unix compress, walked member by member under the limits of one walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/archive/archive_limits.h"
#include "core/archive/archive_names.h"
#include "core/archive/member_info.h"

namespace vorna::core {

// One member header of a tar stream, with GNU long names and pax extended
// headers applied.
struct TarHeader {
    std::string path; // raw bytes
    std::uint64_t size = 0;
    std::optional<std::int64_t> modified;
    std::optional<std::uint32_t> mode; // none when the field cannot be read
    char type = '0';
};

// The tar stream itself: header blocks, long names, extended headers, data.
// Ends at the first all-zero block or where the data ends between members.
class TarStream {
public:
    explicit TarStream(ByteReader& source) : source_(source), data_(*this) {}

    // The next member after skipping what is left of the previous one;
    // nothing at the end of the archive.
    FsResult<std::optional<TarHeader>> next();
    // The current member's data; reads stop at its end (early when the
    // stream is cut short).
    ByteReader& data() { return data_; }

private:
    class DataReader final : public ByteReader {
    public:
        explicit DataReader(TarStream& tar) : tar_(tar) {}
        FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

    private:
        TarStream& tar_;
    };

    FsResult<bool> read_block(std::span<std::uint8_t, 512> block);
    FsResult<void> skip(std::uint64_t count);
    FsResult<std::string> read_long_text(std::uint64_t size);

    ByteReader& source_;
    DataReader data_;
    std::uint64_t data_left_ = 0;
    std::uint64_t padding_ = 0;
};

// Plain tar and its compressed forms.
inline bool is_tar_format(ArchiveFormat format) {
    const ArchiveFormatRow* row = archive_format_row(format);
    return row != nullptr && row->reader == ArchiveReader::Tar;
}

using TarStopTest = std::function<bool()>;
// Gets the member's index, what is known of it, a reader of its data and the
// walk's limit state (for mapping its own read errors).
using TarVisitor = std::function<std::expected<void, ArchiveError>(std::uint64_t index, const MemberInfo& member,
                                                                     ByteReader& data, LimitState& limits)>;

std::expected<void, ArchiveError> read_tar_archive(std::string_view path, ArchiveFormat format,
                                                   std::shared_ptr<std::atomic<std::uint64_t>> byte_counter,
                                                   const CancelFlag& cancel, const TarStopTest& stop,
                                                   const TarVisitor& visitor);

} // namespace vorna::core

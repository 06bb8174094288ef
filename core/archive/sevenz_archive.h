// 7z archives: the signature header, the (possibly compressed and
// encrypted) header with its blocks and files, and the decoded output of
// one block. Counts and sizes the header declares are checked against what
// the header and the file can hold before anything is allocated for them.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/archive/archive_source.h"
#include "core/archive/member_info.h"
#include "core/archive/sevenz_codecs.h"

namespace vorna::core {

struct SevenZipFolder {
    std::vector<SevenZipCoder> coders;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bind_pairs; // (in index, out index)
    std::vector<std::uint64_t> packed_streams;                       // in indices fed by packed data
    std::vector<std::uint64_t> unpack_sizes;                         // one per out stream
    std::optional<std::uint32_t> crc;
    std::uint64_t first_pack_stream = 0;
    std::uint64_t substreams = 1;

    bool encrypted() const;
    std::uint64_t unpack_size() const; // of the block's final output
};

struct SevenZipFile {
    std::string name;
    bool has_stream = false;
    bool is_dir = false;
    bool is_anti = false;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint64_t> modified; // FILETIME
    std::optional<std::uint32_t> attributes;
    std::optional<std::size_t> folder; // the block holding its data
};

struct SevenZipArchive {
    std::vector<std::uint64_t> pack_offsets; // absolute, one per packed stream
    std::vector<std::uint64_t> pack_sizes;
    std::vector<SevenZipFolder> folders;
    std::vector<SevenZipFile> files;
};

std::expected<SevenZipArchive, SevenZipError> read_sevenz_archive(ArchiveSource& source,
                                                                  const std::optional<std::string>& password);

MemberInfo sevenz_member_info(const SevenZipArchive& archive, const SevenZipFile& file);

// The decoded output of one block, in order; owns its chain of readers.
class SevenZipBlockReader final : public ByteReader {
public:
    static std::expected<std::unique_ptr<SevenZipBlockReader>, SevenZipError>
    open(ArchiveSource& source, const SevenZipArchive& archive, std::size_t folder,
         const std::optional<std::string>& password);
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override { return top_->read(into); }

private:
    std::vector<std::unique_ptr<ByteReader>> keep_;
    std::unique_ptr<ByteReader> top_;
};

// The memory the header and the decoders may take.
inline constexpr std::uint64_t sevenz_memory_limit = std::uint64_t{262144} * 1024;
inline constexpr std::uint64_t sevenz_header_limit = std::uint64_t{64} << 20;

} // namespace vorna::core

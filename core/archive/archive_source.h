// Random access to the bytes of an archive: the open file, or bytes in
// memory (fuzzing, nested data). Readers ask for absolute offsets, so no
// buffered position can go stale between a seek and a read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "core/fs/fs_error.h"

namespace vorna::core {

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual FsResult<std::uint64_t> length() = 0;
    // Up to into.size() bytes from offset; fewer only at the end of the data.
    virtual FsResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Small reads (headers, names) are served from a read-ahead window, so a
// listing costs one system call per window rather than several per member.
class FileSource final : public ArchiveSource {
public:
    explicit FileSource(int fd) : fd_(fd) {} // not owned
    FsResult<std::uint64_t> length() override;
    FsResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    FsResult<std::size_t> read_file(std::uint64_t offset, std::span<std::uint8_t> into);

    int fd_;
    std::vector<std::uint8_t> window_;
    std::uint64_t window_start_ = 0;
    std::size_t window_length_ = 0;
};

class MemorySource final : public ArchiveSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    explicit MemorySource(std::string_view bytes)
        : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}
    FsResult<std::uint64_t> length() override { return bytes_.size(); }
    FsResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// Exactly into.size() bytes; data that ends first fails with kind
// UnexpectedEof and the text "failed to fill whole buffer".
FsResult<void> read_exact_at(ArchiveSource& source, std::uint64_t offset, std::span<std::uint8_t> into);

// Opens an archive file for reading; a NUL byte in the path fails before any
// system call.
FsResult<base::UniqueFd> open_archive_file(std::string_view path);

// A reader's failures: damaged or cut-off data, told by a catalog row.
FsError invalid_data_text(TextId why);
FsError unexpected_eof_text(TextId why);

} // namespace vorna::core

// Random access to the bytes of an archive: the open file, or bytes in
// memory (fuzzing, nested data). Readers ask for absolute offsets, so no
// buffered position can go stale between a seek and a read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

class FileSource final : public ArchiveSource {
public:
    explicit FileSource(int fd) : fd_(fd) {} // not owned
    FsResult<std::uint64_t> length() override;
    FsResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    int fd_;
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

// I/O errors carrying a reader's fixed text.
FsError invalid_data_text(std::string_view message);
FsError unexpected_eof_text(std::string_view message);

} // namespace vorna::core

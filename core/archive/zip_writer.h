// Writes a ZIP archive front to back into one descriptor: a local header
// before each member, raw Deflate data followed by a data descriptor, and the
// central directory at the end. ZIP64 records appear only where a size, an
// offset or the member count needs them. Names are stored as UTF-8 with the
// UTF-8 flag; nothing is encrypted.
//
//   ZipWriter zip(fd);
//   zip.add_folder("docs/", time, 040755);
//   zip.start_file("docs/a.txt", time, 0644, false);
//   zip.write(bytes);                  // as often as needed
//   zip.finish();                      // central directory, then all written out
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/archive/member_time.h"
#include "core/fs/fs_error.h"

namespace vorna::core {

class ZipWriter {
public:
    // The descriptor stays the caller's; writes go through an 8192-byte buffer.
    explicit ZipWriter(int fd);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A folder member; `mode` is stored as the Unix mode (type and permission bits).
    std::expected<void, ZipError> add_folder(std::string_view name, DosDateTime time, std::uint32_t mode);
    // Begins a Deflate (level 6) member, ending the one before. `large` writes
    // ZIP64 sizes, needed for data of 4 GiB or more. A mode without type bits
    // is stored as a regular file's.
    std::expected<void, ZipError> start_file(std::string_view name, DosDateTime time, std::uint32_t mode, bool large);
    // Data of the member begun last.
    FsResult<void> write(std::span<const std::uint8_t> bytes);
    // Ends the open member, writes the central directory and flushes.
    std::expected<void, ZipError> finish();
    // Writes what the buffer holds.
    FsResult<void> flush();

    std::uint64_t offset() const { return offset_; }

private:
    struct Member {
        std::string name;
        DosDateTime time;
        std::uint32_t external = 0;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        bool large = false;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t header_offset = 0;
    };
    class Deflater;

    std::expected<void, ZipError> begin_member(Member member);
    std::expected<void, ZipError> end_file();
    FsResult<void> put(std::span<const std::uint8_t> bytes);
    FsResult<void> put(const std::vector<std::uint8_t>& bytes) { return put(std::span(bytes)); }
    std::expected<void, ZipError> write_central_directory();

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t offset_ = 0;
    std::vector<Member> members_;
    std::unique_ptr<Deflater> deflater_; // set while a file member is open
    bool finished_ = false;
};

} // namespace vorna::core

// ZIP archives: the central directory (ZIP64 included) with the names as
// stored, and the data of one member through its cipher and decoder, checked
// against its CRC or its authentication code.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_source.h"
#include "core/archive/member_info.h"
#include "core/archive/member_time.h"

namespace vorna::core {

struct ZipAesInfo {
    std::uint8_t strength = 3;     // 1, 2, 3: AES-128, -192, -256
    std::uint16_t vendor_version = 2; // AE-1 keeps the CRC, AE-2 does not
    std::uint16_t method = 0;      // the compression under the cipher
};

struct ZipMember {
    std::string raw_name;
    // The raw name when it is UTF-8 or made on a Unix host (its bytes, as the
    // host's file system had them), else its code page 437 reading.
    std::string name;
    std::uint8_t creator = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    DosDateTime modified;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t local_header_offset = 0; // from the start of the file
    std::uint32_t external_attributes = 0;
    std::optional<ZipAesInfo> aes;

    bool encrypted() const { return (flags & 1) != 0; }
};

// The members of the central directory in its order. At most `max_members`
// are read; the caller's member limit refuses an archive that holds more.
std::expected<std::vector<ZipMember>, ZipError> read_zip_directory(ArchiveSource& source, std::uint64_t max_members);

// What the listing and the entry backend learn of a member.
MemberInfo zip_member_info(const ZipMember& member);

// The member's data, decrypted when a password is given, decompressed and
// checked at its end. A password the member refuses is WrongPassword's
// refusal: `password_refused` is set.
struct ZipOpenFailure {
    bool password_refused = false;
    ZipError error;
};
std::expected<std::unique_ptr<ByteReader>, ZipOpenFailure>
open_zip_member(ArchiveSource& source, const ZipMember& member, const std::optional<std::string>& password);

// An open archive: the file and its central directory.
struct ZipArchive {
    base::UniqueFd file;
    std::unique_ptr<FileSource> source;
    std::vector<ZipMember> members;
};

// Fails with OverlappingPaths when two members share a name.
std::expected<ZipArchive, ArchiveError> open_zip_archive(std::string_view path);

std::string cp437_to_utf8(std::string_view bytes);

} // namespace vorna::core

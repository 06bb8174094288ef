#include "content/extract/zip_package.h"

#include <zlib.h>

#include <algorithm>

#include "base/utf8.h"
#include "content/extract/fd_read.h"
#include "core/archive/byte_fields.h"

namespace vorna::content {

namespace {

constexpr std::size_t end_record_size = 22;
constexpr std::size_t central_header_size = 46;
constexpr std::size_t local_header_size = 30;
constexpr std::uint16_t encrypted_flag = 1;

} // namespace

std::optional<std::string> inflate_raw_capped(std::string_view compressed, std::size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    constexpr std::size_t input_step = 32 * 1024;
    constexpr std::size_t output_step = 256 * 1024;
    std::size_t fed = 0;
    int status = Z_OK;
    while (out.size() < limit) {
        if (stream.avail_in == 0 && fed < compressed.size()) {
            const std::size_t take = std::min(input_step, compressed.size() - fed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
            stream.avail_in = static_cast<uInt>(take);
            fed += take;
        }
        const std::size_t old_size = out.size();
        const std::size_t room = std::min(output_step, limit - old_size);
        out.resize(old_size + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + old_size);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(old_size + (room - stream.avail_out));
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == compressed.size()) break; // truncated input
        if (status != Z_OK && status != Z_BUF_ERROR) {
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return out;
}

std::optional<ZipPackage> ZipPackage::open(int fd) {
    const auto size = file_size_of(fd);
    if (!size || *size < end_record_size) return std::nullopt;
    // The end record sits in the last 22 bytes plus at most a 65,535-byte comment.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(*size, end_record_size + 0xFFFF));
    const auto tail = read_exactly_at(fd, *size - tail_size, tail_size);
    if (!tail) return std::nullopt;
    std::size_t end_at = std::string_view::npos;
    for (std::size_t at = tail_size - end_record_size + 1; at-- > 0;) {
        if (core::le32(bytes_of(*tail), at) == 0x06054b50) {
            end_at = at;
            break;
        }
    }
    if (end_at == std::string_view::npos) return std::nullopt;
    const std::uint16_t count = core::le16(bytes_of(*tail), end_at + 10);
    const std::uint32_t directory_size = core::le32(bytes_of(*tail), end_at + 12);
    const std::uint32_t directory_offset = core::le32(bytes_of(*tail), end_at + 16);
    if (std::uint64_t{directory_offset} + directory_size > *size) return std::nullopt;
    const auto directory = read_exactly_at(fd, directory_offset, directory_size);
    if (!directory) return std::nullopt;

    ZipPackage package;
    package.fd_ = fd;
    package.file_size_ = *size;
    std::size_t at = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (directory->size() - at < central_header_size || core::le32(bytes_of(*directory), at) != 0x02014b50)
            return std::nullopt;
        Member member;
        member.flags = core::le16(bytes_of(*directory), at + 8);
        member.method = core::le16(bytes_of(*directory), at + 10);
        member.compressed_size = core::le32(bytes_of(*directory), at + 20);
        member.uncompressed_size = core::le32(bytes_of(*directory), at + 24);
        const std::size_t name_length = core::le16(bytes_of(*directory), at + 28);
        const std::size_t extra_length = core::le16(bytes_of(*directory), at + 30);
        const std::size_t comment_length = core::le16(bytes_of(*directory), at + 32);
        member.local_header_offset = core::le32(bytes_of(*directory), at + 42);
        const std::size_t record_size = central_header_size + name_length + extra_length + comment_length;
        if (directory->size() - at < record_size) return std::nullopt;
        member.name = base::utf8_lossy(std::string_view(*directory).substr(at + central_header_size, name_length));
        package.members_.push_back(std::move(member));
        at += record_size;
    }
    return package;
}

std::vector<std::string> ZipPackage::list_entry_names() const {
    std::vector<std::string> names;
    names.reserve(members_.size());
    for (const auto& member : members_)
        names.push_back(member.name);
    return names;
}

std::optional<std::string> ZipPackage::read_entry_capped(std::string_view name, std::size_t limit) const {
    for (const auto& member : members_)
        if (member.name == name) return read_member(member, limit);
    return std::nullopt;
}

std::optional<std::string> ZipPackage::read_member(const Member& member, std::size_t limit) const {
    if ((member.flags & encrypted_flag) != 0) return std::nullopt;
    if (member.method != 0 && member.method != 8) return std::nullopt;
    const auto local = read_exactly_at(fd_, member.local_header_offset, local_header_size);
    if (!local || core::le32(bytes_of(*local), 0) != 0x04034b50) return std::nullopt;
    const std::uint64_t data_at = member.local_header_offset + local_header_size + core::le16(bytes_of(*local), 26) +
                                  core::le16(bytes_of(*local), 28);
    if (data_at > file_size_ || member.compressed_size > file_size_ - data_at) return std::nullopt;
    if (member.method == 0) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(member.compressed_size, limit));
        return read_exactly_at(fd_, data_at, take);
    }
    const auto compressed = read_exactly_at(fd_, data_at, static_cast<std::size_t>(member.compressed_size));
    if (!compressed) return std::nullopt;
    return inflate_raw_capped(*compressed, limit);
}

} // namespace vorna::content

#include "content/extract/zip_package.h"

#include <zlib.h>

#include <algorithm>

#include "core/archive/archive_limits.h"
#include "core/archive/decoder_input.h"

namespace vorna::content {

namespace {

constexpr std::uint16_t stored_method = 0;
constexpr std::uint16_t deflate_method = 8;
constexpr std::size_t read_step = 256 * 1024;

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
    ZipPackage package;
    package.source_ = std::make_unique<core::FileSource>(fd);
    auto members = core::read_zip_directory(*package.source_, core::ArchiveLimits{}.max_entries);
    if (!members) return std::nullopt;
    package.members_ = std::move(*members);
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
    const auto member = std::ranges::find(members_, name, &core::ZipMember::name);
    if (member == members_.end() || member->encrypted()) return std::nullopt;
    if (member->method != stored_method && member->method != deflate_method) return std::nullopt;
    auto reader = core::open_zip_member(*source_, *member, std::nullopt);
    if (!reader) return std::nullopt;
    std::string content;
    while (content.size() < limit) {
        const std::size_t old_size = content.size();
        const std::size_t step = std::min(read_step, limit - old_size);
        content.resize(old_size + step);
        auto got =
            core::read_up_to(**reader, std::span(reinterpret_cast<std::uint8_t*>(content.data()) + old_size, step));
        if (!got) return std::nullopt; // damaged data, a CRC that does not match, or a read error
        content.resize(old_size + *got);
        if (*got < step) break;
    }
    return content;
}

} // namespace vorna::content

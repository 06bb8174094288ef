#include "content/extract/zip_package.h"

#include <algorithm>

#include "core/archive/archive_limits.h"
#include "core/archive/decoder_input.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/member_data.h"

namespace vorna::content {

namespace {

constexpr std::uint16_t stored_method = 0;
constexpr std::uint16_t deflate_method = 8;
constexpr std::size_t read_step = 256 * 1024;

} // namespace

std::optional<std::string> inflate_raw_capped(std::string_view compressed, std::size_t limit) {
    core::MemorySource source(compressed);
    core::SourceRangeReader stored(source, 0, compressed.size());
    core::InflateReader inflate(stored, core::InflateReader::Framing::Raw);
    constexpr std::size_t output_step = 256 * 1024;
    std::string out;
    while (out.size() < limit) {
        const std::size_t old_size = out.size();
        const std::size_t room = std::min(output_step, limit - old_size);
        out.resize(old_size + room);
        auto got = inflate.read(std::span(reinterpret_cast<std::uint8_t*>(out.data()) + old_size, room));
        out.resize(old_size + (got ? *got : 0));
        // Data cut short keeps what came before the cut.
        if (!got && got.error().kind == core::ErrorKind::UnexpectedEof) break;
        if (!got) return std::nullopt;
        if (*got == 0) break;
    }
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

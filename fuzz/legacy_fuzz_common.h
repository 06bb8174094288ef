// Shared body of the fuzz targets of the ar, cpio and xar readers: list the
// members, check what the reader promises, copy each member's data into a
// scratch file under a small budget. An ar or cpio name is bytes of the
// archive itself (a header field, the table of long names, the bytes after a
// header), so each member's path is found there as it is: never repaired.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "core/archive/legacy_archive.h"
#include "core/archive/member_data.h"
#include "fuzz/fuzz_input.h"

namespace vorna::fuzz {

inline void read_legacy_and_copy(core::ArchiveFormat format, const std::uint8_t* data, std::size_t size) {
    core::MemorySource source(as_bytes(data, size));
    const auto members = core::read_legacy_archive(format, source);
    if (!members) return;
    require(members->size() <= core::max_legacy_members, "member count within the cap");
    static const int scratch = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    core::ExtractBudget budget;
    budget.output_budget = 1 << 20;
    const std::string_view bytes = as_text(data, size);
    for (const auto& member : *members) {
        if (format != core::ArchiveFormat::Xar)
            require(bytes.find(member.path) != std::string_view::npos, "a name is the archive's own bytes");
        require(member.data_offset <= size, "data offset inside the archive");
        if (member.encoding == core::MemberEncoding::Stored)
            require(member.data_length <= size - member.data_offset, "stored data inside the archive");
        core::LimitedWriter writer(budget, base::UniqueFd(::dup(scratch)), std::nullopt);
        (void)core::copy_legacy_entry_data(source, member, writer);
    }
}

} // namespace vorna::fuzz

// What both 7z targets run over an input: the signature header, header and
// file list, then every block decoded (with a fixed password) as far as it
// goes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/archive/sevenz_archive.h"
#include "fuzz/fuzz_input.h"

namespace vorna::fuzz {

inline void walk_sevenz(std::span<const std::uint8_t> bytes) {
    core::MemorySource source(bytes);
    const std::optional<std::string> password = "password";
    auto archive = core::read_sevenz_archive(source, password);
    if (!archive) return;
    for (const auto& file : archive->files) (void)core::sevenz_member_info(*archive, file);
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    for (std::size_t folder = 0; folder < archive->folders.size() && folder < 64; ++folder) {
        auto block = core::SevenZipBlockReader::open(source, *archive, folder, password);
        if (!block) continue;
        while (total < (std::uint64_t{64} << 20)) {
            auto n = (*block)->read(buffer);
            if (!n || *n == 0) break;
            require(*n <= buffer.size(), "never more than asked");
            total += *n;
        }
    }
}

} // namespace vorna::fuzz

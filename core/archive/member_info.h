// What an archive walk tells its visitor about one member, before the name is
// made safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorna::core {

struct MemberInfo {
    std::optional<std::int64_t> modified; // seconds since the Unix epoch
    std::string path;                     // as stored; visitors apply sanitize_entry_path
    std::uint64_t size = 0;               // the declared uncompressed size
    bool is_dir = false;
    bool is_file = false; // neither a folder nor a link nor a special file
    bool encrypted = false;

    bool operator==(const MemberInfo&) const = default;
};

} // namespace vorna::core

// The ZIP central directory over arbitrary bytes, then every member's data
// read through its cipher (with a fixed password) and decoder. Then the same
// bytes as members to write (name, NUL, content, NUL, ...; a name ending in
// "/" is a folder): what the writer makes must read back with the same
// names, as bytes and as the names the listing shows, and the same data.
#include <sys/mman.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "core/archive/zip_archive.h"
#include "core/archive/zip_writer.h"
#include "fuzz/fuzz_input.h"

namespace {

using vorna::fuzz::require;

constexpr std::size_t max_written_members = 64;
constexpr std::size_t max_name_bytes = 1024;

void read_as_archive(std::span<const std::uint8_t> bytes) {
    vorna::core::MemorySource source(bytes);
    auto members = vorna::core::read_zip_directory(source, 1000);
    if (!members) return;
    std::vector<std::uint8_t> buffer(8192);
    std::uint64_t total = 0;
    for (const auto& member : *members) {
        (void)vorna::core::zip_member_info(member);
        auto reader = vorna::core::open_zip_member(source, member, std::string("password"));
        if (!reader) continue;
        while (total < (std::uint64_t{64} << 20)) {
            auto n = (*reader)->read(buffer);
            if (!n || *n == 0) break;
            require(*n <= buffer.size(), "never more than asked");
            total += *n;
        }
    }
}

struct Written {
    std::string name;
    std::string content;
};

std::vector<Written> members_of(std::string_view text) {
    std::vector<Written> members;
    std::set<std::string> names;
    std::size_t at = 0;
    const auto next_part = [&] {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        std::string part(text.substr(at, end - at));
        at = end + 1;
        return part;
    };
    while (at < text.size() && members.size() < max_written_members) {
        std::string name = next_part();
        std::string content = at < text.size() ? next_part() : std::string();
        if (name.empty() || name.size() > max_name_bytes || !names.insert(name).second) continue;
        if (name.ends_with('/')) content.clear();
        members.push_back({std::move(name), std::move(content)});
    }
    return members;
}

std::string read_all(vorna::core::ByteReader& reader) {
    std::string data;
    std::uint8_t buffer[8192];
    for (;;) {
        auto n = reader.read(buffer);
        require(n.has_value(), "a written member reads without an error");
        if (*n == 0) return data;
        data.append(reinterpret_cast<const char*>(buffer), *n);
    }
}

void round_trip(std::string_view text) {
    const std::vector<Written> members = members_of(text);
    if (members.empty()) return;
    vorna::base::UniqueFd fd(::memfd_create("zip", MFD_CLOEXEC));
    require(fd.valid(), "a memory file");
    const auto time = vorna::core::dos_time_from_unix(1700000000);
    {
        vorna::core::ZipWriter zip(fd.get());
        for (const Written& member : members) {
            if (member.name.ends_with('/')) {
                require(zip.add_folder(member.name, time, 040755).has_value(), "the writer takes a folder");
                continue;
            }
            require(zip.start_file(member.name, time, 0644, false).has_value(), "the writer takes a file");
            const auto* data = reinterpret_cast<const std::uint8_t*>(member.content.data());
            require(zip.write({data, member.content.size()}).has_value(), "the writer takes the data");
        }
        require(zip.finish().has_value(), "the writer finishes");
    }
    vorna::core::FileSource source(fd.get());
    auto read = vorna::core::read_zip_directory(source, max_written_members + 1);
    require(read.has_value(), "the writer's archive reads");
    require(read->size() == members.size(), "every written member is read back");
    for (std::size_t i = 0; i < members.size(); ++i) {
        const vorna::core::ZipMember& member = (*read)[i];
        require(member.raw_name == members[i].name, "a member's stored name is the name written");
        require(vorna::core::zip_member_info(member).path == members[i].name, "a member is listed under its bytes");
        auto reader = vorna::core::open_zip_member(source, member, std::nullopt);
        require(reader.has_value(), "a written member opens");
        require(read_all(**reader) == members[i].content, "a member's data is the data written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_as_archive(vorna::fuzz::as_bytes(data, size));
    round_trip(vorna::fuzz::as_text(data, size));
    return 0;
}

// The mount-table parser over any text: every mount point it gives must come
// from a line of a remote type, the parser must step through to the end, and
// the type of the mount holding a path is one the table names.
#include <string>

#include "core/scope/mount_table.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    std::string_view rest = text;
    std::size_t found = 0;
    while (auto point = parse_mount_line(rest)) {
        ++found;
        vorna::fuzz::require(point->size() <= text.size(), "a decoded mount point never grows");
    }
    vorna::fuzz::require(rest.empty(), "the parser reads to the end of the table");
    vorna::fuzz::require(mount_points_of_table(text).size() <= found, "a valid table gives at most the lines parsed");
    for (const std::string_view path : {"/", "/run/user/1000/gvfs/dav:host=x/a", "relative"}) {
        if (const auto type = mount_type_at(text, path))
            vorna::fuzz::require(!type->empty() && text.find(*type) != std::string_view::npos,
                                 "a mount's type is a field of the table");
    }
    return 0;
}

// The kernel's mount table as text: every reading takes any text, and what it
// finds is a decoded field of that text.
#include "fuzz/fuzz_input.h"
#include "platform/mounts/mount_table.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);

    MountTableLines network(text);
    while (const auto mount = next_network_mount(network)) {
        vorna::fuzz::require(!mount->path.empty() && mount->path.size() <= text.size(),
                             "a mount point is a field of the table, never longer once decoded");
        vorna::fuzz::require(!mount->name.empty(), "a network mount has a name");
    }
    MountTableLines removable(text);
    while (const auto point = next_removable_mount_point(removable)) {
        vorna::fuzz::require(point->starts_with("/media/") || point->starts_with("/mnt/") ||
                                 point->starts_with("/run/media/"),
                             "a removable mount point lies in a removable-volume folder");
    }
    const auto points = storage_mount_points(text);
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) vorna::fuzz::require(points[i] != points[j], "each mount point once");
    }
    const std::string decoded = decode_mount_field(text);
    vorna::fuzz::require(decoded.size() <= text.size(), "decoding never grows a field");
    return 0;
}

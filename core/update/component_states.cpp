#include "core/update/component_states.h"

#include <algorithm>

namespace vorna::core {

namespace {
constexpr std::uint64_t mib = std::uint64_t{1} << 20;
__extension__ using Wide = unsigned __int128;
} // namespace

std::uint64_t mib_floor_min1(std::uint64_t bytes) { return std::max<std::uint64_t>(bytes / mib, 1); }

std::uint64_t mib_floor(std::uint64_t bytes) { return bytes / mib; }

std::uint64_t mib_ceil(std::uint64_t bytes) { return bytes / mib + (bytes % mib != 0 ? 1 : 0); }

std::uint8_t download_percent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0;
    // The product in 128 bits: done x 100 cannot wrap for any byte count.
    const Wide percent = static_cast<Wide>(done) * 100 / total;
    return static_cast<std::uint8_t>(std::min<Wide>(percent, 100));
}

} // namespace vorna::core

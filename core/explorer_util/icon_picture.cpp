#include "core/explorer_util/icon_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <stb_image.h>
#include <stb_image_resize.h>

namespace vorna::core {

namespace {

// Far beyond any icon; keeps a careless size from asking for gigabytes.
constexpr std::uint64_t max_scaled_pixels = std::uint64_t{1} << 26;

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::uint32_t scaled_side(int side, double factor) {
    const double scaled = std::round(static_cast<double>(side) * factor);
    if (!(scaled >= 1)) return 1;
    if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(scaled);
}

} // namespace

std::expected<IconPicture, std::string> decode_icon_bgra(std::span<const std::uint8_t> bytes, std::uint32_t size) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::unexpected(std::string("picture data too large"));
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> decoded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4));
    if (!decoded) {
        const char* reason = stbi_failure_reason();
        return std::unexpected(std::string(reason != nullptr ? reason : "unreadable picture"));
    }

    const double factor =
        size == 0 ? 1.0 : std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
    IconPicture picture{.width = scaled_side(width, factor), .height = scaled_side(height, factor)};
    const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
    if (pixels > max_scaled_pixels) return std::unexpected(std::string("scaled picture too large"));

    picture.bgra.resize(pixels * 4);
    if (std::cmp_equal(picture.width, width) && std::cmp_equal(picture.height, height)) {
        std::copy_n(decoded.get(), picture.bgra.size(), picture.bgra.begin());
    } else if (stbir_resize_uint8_srgb(decoded.get(), width, height, 0, picture.bgra.data(),
                                       static_cast<int>(picture.width), static_cast<int>(picture.height), 0, 4, 3,
                                       0) == 0) {
        return std::unexpected(std::string("picture could not be scaled"));
    }
    for (std::size_t at = 0; at < picture.bgra.size(); at += 4)
        std::swap(picture.bgra[at], picture.bgra[at + 2]);
    return picture;
}

} // namespace vorna::core

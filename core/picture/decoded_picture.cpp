#include "core/picture/decoded_picture.h"

#include <limits>

#include <fmt/format.h>

namespace vorna::core {

namespace {

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

} // namespace

std::uint64_t needed_bytes(const PictureNeed& need, const PictureLimits& limits) {
    const std::uint64_t pixels = saturating_mul(need.width, need.height);
    return saturating_add(saturating_mul(pixels, saturating_add(4, limits.extra_bytes_per_pixel)), need.scratch_bytes);
}

std::uint64_t needed_work(const PictureNeed& need) {
    return saturating_mul(saturating_mul(need.width, need.height), need.passes);
}

std::optional<std::string> check_picture_need(const PictureNeed& need, const PictureLimits& limits) {
    if (need.width == 0 || need.height == 0) return std::string("the picture has no pixels");
    if (const std::uint64_t bytes = needed_bytes(need, limits); bytes > limits.max_bytes)
        return fmt::format("the picture needs {} bytes when decoded, more than the limit of {} bytes", bytes,
                           limits.max_bytes);
    if (const std::uint64_t work = needed_work(need); work > limits.max_work_pixels)
        return fmt::format("the picture needs {} pixel visits to decode, more than the limit of {}", work,
                           limits.max_work_pixels);
    return std::nullopt;
}

DecodedPicture blank_picture(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
}

std::unexpected<std::string> damaged_picture(std::string_view format, std::string_view reason) {
    return std::unexpected(fmt::format("the {} picture is damaged: {}", format, reason));
}

} // namespace vorna::core

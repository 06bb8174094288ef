// Pictures decoded from files from outside, and the limits every decoder
// checks from the header before it allocates or works.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// 8 bits a channel in the order red, green, blue, alpha; rows top to bottom.
struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The decoder's error text when the picture cannot be had.
using PictureResult = std::expected<DecodedPicture, std::string>;

// The most memory a picture may take while it is decoded.
inline constexpr std::uint64_t picture_decoder_limit = 536'870'912;

struct PictureLimits {
    // Memory the decoder may take: its output, its own buffers and what the
    // caller adds per pixel afterwards.
    std::uint64_t max_bytes = picture_decoder_limit;
    std::uint64_t extra_bytes_per_pixel = 0; // for example a turned copy
    // Pixels visited over all passes (progressive scans, interlace passes,
    // frames); bounds the time a small hostile file can take.
    std::uint64_t max_work_pixels = std::uint64_t{1} << 31;
};

// What a decoder will need, known from the header.
struct PictureNeed {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t scratch_bytes = 0; // the decoder's own buffers besides its output
    std::uint64_t passes = 1;        // times every pixel is visited
};

// Memory and work of a need, saturating rather than wrapping.
std::uint64_t needed_bytes(const PictureNeed& need, const PictureLimits& limits);
std::uint64_t needed_work(const PictureNeed& need);

// The error text for a picture with no pixels or one over the limits, or
// nothing when the decoder may go ahead.
std::optional<std::string> check_picture_need(const PictureNeed& need, const PictureLimits& limits);

// A picture of the given size with every byte zero, for the decoders to fill.
DecodedPicture blank_picture(std::uint32_t width, std::uint32_t height);

// The failure "the <format> picture is damaged: <reason>".
std::unexpected<std::string> damaged_picture(std::string_view format, std::string_view reason);

} // namespace vorna::core

// Pictures of any format the decoder reads, made into the one form the
// embedder takes: an upright 8-bit RGB PNG of at most 900 × 900, in the
// process, with the decoder's memory limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"

namespace vorna::platform {

// The picture formats recognised from the first bytes; those the decoder
// cannot read give no picture.
enum class PictureSignature : std::uint8_t {
    png, jpeg, gif, webp, tiff, bmp, ico, radiance_hdr, open_exr, qoi, pnm, farbfeld, dds, avif,
};
std::optional<PictureSignature> picture_signature(std::string_view bytes);

inline constexpr std::uint32_t converted_picture_side = 900;

class ImagePictureConverter : public content::PictureConverter {
public:
    std::optional<std::string> convert(std::string_view bytes) const override;
    std::vector<std::string> extra_formats() const override { return {}; }
};

} // namespace vorna::platform

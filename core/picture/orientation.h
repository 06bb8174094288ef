// The orientation a picture records for its pixels (the EXIF tag).
#pragma once

#include <cstdint>
#include <span>

namespace vorna::core {

// 1 to 8, as in EXIF, read from the EXIF block of a JPEG, PNG or WebP file;
// 1 when it records none.
int recorded_orientation(std::span<const std::uint8_t> file);

} // namespace vorna::core

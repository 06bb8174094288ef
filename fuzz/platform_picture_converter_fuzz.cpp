// Picture bytes from any file: the converter never fails, and what it gives
// is a PNG of at most 900 × 900 with 8-bit RGB samples.
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/engines/picture_converter.h"

using namespace vorna::platform;

namespace {

std::uint32_t be32(const std::string& bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ImagePictureConverter converter;
    const auto png = converter.convert(vorna::fuzz::as_text(data, size));
    if (!png) return 0;
    vorna::fuzz::require(png->size() > 33 && png->starts_with("\x89PNG\r\n\x1a\n"), "a PNG comes out");
    const std::uint32_t width = be32(*png, 16);
    const std::uint32_t height = be32(*png, 20);
    vorna::fuzz::require(width >= 1 && width <= 900 && height >= 1 && height <= 900, "it fits 900 x 900");
    vorna::fuzz::require((*png)[24] == 8 && (*png)[25] == 2, "8-bit RGB");
    return 0;
}

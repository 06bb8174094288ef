#include "core/thumbnails/picture_thumbnail.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <stb_image.h>
#include <webp/decode.h>

#include "core/fs/c_path.h"
#include "core/fs/fs_error.h"
#include "base/unique_fd.h"

namespace vorna::core {

namespace {

using Decoded = std::expected<ThumbnailImage, std::string>;

std::uint32_t read_u16(std::string_view bytes, std::size_t at, bool big_endian) {
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0;
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at, bool big_endian) {
    const std::uint32_t high = read_u16(bytes, at, big_endian);
    const std::uint32_t low = read_u16(bytes, at + 2, big_endian);
    return big_endian ? (high << 16) | low : (low << 16) | high;
}

// The orientation tag (0x0112) of the first image directory of a TIFF block.
int tiff_orientation(std::string_view tiff) {
    if (tiff.starts_with("Exif")) tiff.remove_prefix(std::min<std::size_t>(6, tiff.size()));
    if (tiff.size() < 8) return 1;
    bool big_endian = false;
    if (tiff.starts_with("MM")) big_endian = true;
    else if (!tiff.starts_with("II")) return 1;
    if (read_u16(tiff, 2, big_endian) != 42) return 1;
    const std::size_t directory = read_u32(tiff, 4, big_endian);
    if (directory > tiff.size() - 2) return 1;
    const std::size_t count = read_u16(tiff, directory, big_endian);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (entry + 12 > tiff.size()) break;
        if (read_u16(tiff, entry, big_endian) != 0x0112) continue;
        if (read_u16(tiff, entry + 2, big_endian) != 3) return 1; // SHORT
        const std::uint32_t value = read_u16(tiff, entry + 8, big_endian);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int jpeg_orientation(std::string_view file) {
    std::size_t at = 2;
    while (at + 4 <= file.size() && static_cast<unsigned char>(file[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(file[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break; // the image data starts
        const std::size_t length = read_u16(file, at + 2, true);
        if (length < 2 || at + 2 + length > file.size()) break;
        const std::string_view body = file.substr(at + 4, length - 2);
        if (marker == 0xE1 && body.starts_with(std::string_view("Exif\0\0", 6))) return tiff_orientation(body);
        at += 2 + length;
    }
    return 1;
}

int png_orientation(std::string_view file) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::size_t length = read_u32(file, at, true);
        const std::string_view type = file.substr(at + 4, 4);
        if (length > file.size() - at - 12) break;
        if (type == "eXIf") return tiff_orientation(file.substr(at + 8, length));
        if (type == "IEND") break;
        at += 12 + length;
    }
    return 1;
}

int webp_orientation(std::string_view file) {
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::size_t length = read_u32(file, at + 4, false);
        if (length > file.size() - at - 8) break;
        if (file.substr(at, 4) == "EXIF") return tiff_orientation(file.substr(at + 8, length));
        at += 8 + length + (length & 1);
    }
    return 1;
}

bool is_webp(std::string_view file) {
    return file.size() >= 12 && file.starts_with("RIFF") && file.substr(8, 4) == "WEBP";
}

std::expected<std::string, std::string> read_picture_file(std::string_view path) {
    auto text = c_path(path);
    if (!text) return std::unexpected(text.error().display_text());
    base::UniqueFd fd(::open(text->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(FsError::last_os().display_text());
    std::string data;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(FsError::last_os().display_text());
        if (n == 0) return data;
        if (data.size() + static_cast<std::size_t>(n) > picture_decoder_limit)
            return std::unexpected(fmt::format("the picture file is larger than {} bytes", picture_decoder_limit));
        data.append(buffer, 0, static_cast<std::size_t>(n));
    }
}

std::string limit_error(std::uint64_t needed) {
    return fmt::format("the picture needs {} bytes when decoded, more than the limit of {} bytes", needed,
                       picture_decoder_limit);
}

struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a JPEG's frame header declares.
std::optional<Dimensions> jpeg_dimensions(std::string_view file) {
    std::size_t at = 2;
    while (at + 4 <= file.size() && static_cast<unsigned char>(file[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(file[at + 1]);
        const std::size_t length = read_u16(file, at + 2, true);
        if (length < 2 || at + 2 + length > file.size()) break;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) return Dimensions{read_u16(file, at + 7, true), read_u16(file, at + 5, true)};
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    return std::nullopt;
}

// The size the picture declares in its header, read before anything is
// decoded so that an oversized picture is refused without allocating it.
std::optional<Dimensions> declared_dimensions(std::string_view file) {
    if (file.starts_with("\x89PNG\r\n\x1A\n") && file.size() >= 24 && file.substr(12, 4) == "IHDR")
        return Dimensions{read_u32(file, 16, true), read_u32(file, 20, true)};
    if (file.starts_with("\xFF\xD8")) return jpeg_dimensions(file);
    if ((file.starts_with("GIF87a") || file.starts_with("GIF89a")) && file.size() >= 10)
        return Dimensions{read_u16(file, 6, false), read_u16(file, 8, false)};
    if (file.starts_with("BM") && file.size() >= 26) {
        const auto height = static_cast<std::int32_t>(read_u32(file, 22, false));
        return Dimensions{read_u32(file, 18, false), static_cast<std::uint32_t>(height < 0 ? -std::int64_t(height) : height)};
    }
    if (is_webp(file)) {
        int width = 0;
        int height = 0;
        if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &width, &height))
            return std::nullopt;
        return Dimensions{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    return std::nullopt;
}

// RGBA pixels of the picture, after checking its declared size against the limit.
Decoded decode_rgba(std::string_view file, int orientation) {
    const auto declared = declared_dimensions(file);
    if (!declared) return std::unexpected(std::string("the picture format is not recognised"));
    const std::uint64_t needed = std::uint64_t{declared->width} * declared->height * 4 * (orientation == 1 ? 1 : 2);
    if (needed > picture_decoder_limit) return std::unexpected(limit_error(needed));

    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const int length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    const bool webp = is_webp(file);
    ThumbnailImage image;
    if (webp) {
        std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(WebPDecodeRGBA(bytes, file.size(), &width, &height),
                                                              WebPFree);
        if (!pixels) return std::unexpected(std::string("the WebP picture is damaged"));
        image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    } else {
        int channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(bytes, length, &width, &height, &channels, 4), stbi_image_free);
        if (!pixels) return std::unexpected(fmt::format("the picture is damaged: {}", stbi_failure_reason()));
        image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    return image;
}

// Source spans of every target pixel along one axis: (first source index, weights).
struct Span {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

std::vector<Span> area_spans(std::uint32_t source, std::uint32_t target) {
    std::vector<Span> spans(target);
    const double scale = double(source) / target;
    for (std::uint32_t i = 0; i < target; ++i) {
        const double start = i * scale;
        const double end = std::min<double>((i + 1) * scale, source);
        const auto first = static_cast<std::uint32_t>(start);
        const auto last = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(end)), source);
        spans[i].first = first;
        for (std::uint32_t j = first; j < std::max(last, first + 1); ++j) {
            const double covered = std::min<double>(end, j + 1) - std::max<double>(start, j);
            spans[i].weights.push_back(static_cast<float>(std::max(covered, 0.0) / (end - start)));
        }
    }
    return spans;
}

} // namespace

int recorded_orientation(std::string_view file) {
    if (file.starts_with("\xFF\xD8")) return jpeg_orientation(file);
    if (file.starts_with("\x89PNG\r\n\x1A\n")) return png_orientation(file);
    if (is_webp(file)) return webp_orientation(file);
    return 1;
}

std::vector<std::uint8_t> scale_pixels(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height) {
    if (width == new_width && height == new_height) return {pixels.begin(), pixels.end()};
    // Colours are averaged weighted by their alpha, so transparent pixels do
    // not bleed their (meaningless) colour into the edges.
    const std::vector<Span> columns = area_spans(width, new_width);
    const std::vector<Span> rows = area_spans(height, new_height);
    std::vector<float> across(std::size_t(height) * new_width * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + std::size_t(y) * width * 4;
        float* out = across.data() + std::size_t(y) * new_width * 4;
        for (std::uint32_t x = 0; x < new_width; ++x, out += 4) {
            const Span& span = columns[x];
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const std::uint8_t* p = row + std::size_t(span.first + k) * 4;
                const float alpha = span.weights[k] * p[3];
                out[0] += alpha * p[0];
                out[1] += alpha * p[1];
                out[2] += alpha * p[2];
                out[3] += alpha;
            }
        }
    }
    std::vector<std::uint8_t> result(std::size_t(new_width) * new_height * 4);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        const Span& span = rows[y];
        for (std::uint32_t x = 0; x < new_width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const float* p = across.data() + (std::size_t(span.first + k) * new_width + x) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += span.weights[k] * p[c];
            }
            std::uint8_t* out = result.data() + (std::size_t(y) * new_width + x) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::clamp(sum[c] / sum[3] + 0.5f, 0.f, 255.f)) : 0;
            out[3] = static_cast<std::uint8_t>(std::clamp(sum[3] + 0.5f, 0.f, 255.f));
        }
    }
    return result;
}

ThumbnailImage apply_orientation(const ThumbnailImage& image, int orientation) {
    if (orientation < 2 || orientation > 8) return image;
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    const bool turned = orientation >= 5;
    ThumbnailImage result{turned ? h : w, turned ? w : h, std::vector<std::uint8_t>(image.pixels.size())};
    for (std::uint32_t oy = 0; oy < result.height; ++oy) {
        for (std::uint32_t ox = 0; ox < result.width; ++ox) {
            std::uint32_t sx = ox;
            std::uint32_t sy = oy;
            switch (orientation) {
            case 2: sx = w - 1 - ox; break;                  // mirrored
            case 3: sx = w - 1 - ox, sy = h - 1 - oy; break; // half turn
            case 4: sy = h - 1 - oy; break;                  // mirrored upside down
            case 5: sx = oy, sy = ox; break;                 // transposed
            case 6: sx = oy, sy = h - 1 - ox; break;         // turned a quarter clockwise
            case 7: sx = w - 1 - oy, sy = h - 1 - ox; break; // transversed
            case 8: sx = w - 1 - oy, sy = ox; break;         // turned a quarter counter-clockwise
            }
            std::copy_n(image.pixels.data() + (std::size_t(sy) * w + sx) * 4, 4,
                        result.pixels.data() + (std::size_t(oy) * result.width + ox) * 4);
        }
    }
    return result;
}

std::expected<ThumbnailImage, std::string> render_picture_thumbnail(std::string_view path, std::uint32_t size) {
    auto file = read_picture_file(path);
    if (!file) return std::unexpected(std::move(file.error()));
    const int orientation = recorded_orientation(*file);
    auto decoded = decode_rgba(*file, orientation);
    if (!decoded) return decoded;

    // Scaling before turning gives the same picture for less work: the
    // square it must fit in does not change when turned.
    const std::uint64_t side = std::max<std::uint32_t>(size, 1);
    const std::uint64_t w = decoded->width;
    const std::uint64_t h = decoded->height;
    const auto fit = [&](std::uint64_t along, std::uint64_t across) {
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (across * side * 2 + along) / (along * 2)));
    };
    const std::uint32_t new_width = w >= h ? static_cast<std::uint32_t>(side) : fit(h, w);
    const std::uint32_t new_height = w >= h ? fit(w, h) : static_cast<std::uint32_t>(side);
    ThumbnailImage scaled{new_width, new_height,
                          scale_pixels(decoded->pixels, decoded->width, decoded->height, new_width, new_height)};
    ThumbnailImage upright = apply_orientation(scaled, orientation);
    swap_red_blue(upright.pixels);
    return upright;
}

} // namespace vorna::core

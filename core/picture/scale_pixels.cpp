#include "core/picture/scale_pixels.h"

#include <algorithm>
#include <cmath>

namespace vorna::core {

namespace {

// The source interval one target pixel covers along an axis. Weights are
// worked out when used: stored, they would take a float for every source
// pixel of a very long side.
struct Span {
    double start = 0;
    double end = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0; // one past the last source pixel touched

    float weight(std::uint32_t j) const {
        const double covered = std::min<double>(end, j + 1.0) - std::max<double>(start, j);
        return static_cast<float>(std::max(covered, 0.0) / (end - start));
    }
};

std::vector<Span> area_spans(std::uint32_t source, std::uint32_t target) {
    std::vector<Span> spans(target);
    const double scale = double(source) / target;
    for (std::uint32_t i = 0; i < target; ++i) {
        Span& span = spans[i];
        span.start = i * scale;
        span.end = std::min<double>((i + 1) * scale, source);
        span.first = static_cast<std::uint32_t>(span.start);
        span.last = std::max(std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(span.end)), source),
                             span.first + 1);
    }
    return spans;
}

} // namespace

std::vector<std::uint8_t> scale_pixels(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height) {
    if (width == new_width && height == new_height) return {pixels.begin(), pixels.end()};
    const std::vector<Span> columns = area_spans(width, new_width);
    const std::vector<Span> rows = area_spans(height, new_height);

    // The first pass goes along the axis that leaves the smaller picture in
    // between, so a very long thin picture never needs a large buffer.
    const bool columns_first = std::uint64_t{height} * new_width <= std::uint64_t{new_height} * width;
    const std::uint32_t mid_width = columns_first ? new_width : width;
    const std::uint32_t mid_height = columns_first ? height : new_height;
    std::vector<float> mid(std::size_t{mid_width} * mid_height * 4);
    for (std::uint32_t y = 0; y < mid_height; ++y) {
        for (std::uint32_t x = 0; x < mid_width; ++x) {
            float* out = mid.data() + (std::size_t{y} * mid_width + x) * 4;
            const Span& span = columns_first ? columns[x] : rows[y];
            for (std::uint32_t j = span.first; j < span.last; ++j) {
                const std::uint8_t* p =
                    pixels.data() + (columns_first ? std::size_t{y} * width + j : std::size_t{j} * width + x) * 4;
                // Colours are weighted by their alpha, so transparent pixels
                // do not bleed their (meaningless) colour into the edges.
                const float alpha = span.weight(j) * p[3];
                out[0] += alpha * p[0];
                out[1] += alpha * p[1];
                out[2] += alpha * p[2];
                out[3] += alpha;
            }
        }
    }

    std::vector<std::uint8_t> result(std::size_t{new_width} * new_height * 4);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        for (std::uint32_t x = 0; x < new_width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            const Span& span = columns_first ? rows[y] : columns[x];
            for (std::uint32_t j = span.first; j < span.last; ++j) {
                const float* p =
                    mid.data() + (columns_first ? std::size_t{j} * mid_width + x : std::size_t{y} * mid_width + j) * 4;
                const float weight = span.weight(j);
                for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
            }
            std::uint8_t* out = result.data() + (std::size_t{y} * new_width + x) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::clamp(sum[c] / sum[3] + 0.5f, 0.f, 255.f)) : 0;
            out[3] = static_cast<std::uint8_t>(std::clamp(sum[3] + 0.5f, 0.f, 255.f));
        }
    }
    return result;
}

namespace {

// The source pixels one target pixel draws on along an axis, with their weights.
struct TriangleTaps {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

std::vector<TriangleTaps> triangle_taps(std::uint32_t source, std::uint32_t target) {
    std::vector<TriangleTaps> taps(target);
    const double ratio = double(source) / target;
    const double reach = std::max(ratio, 1.0);
    for (std::uint32_t i = 0; i < target; ++i) {
        const double centre = (i + 0.5) * ratio;
        const auto first = static_cast<std::int64_t>(std::floor(centre - reach));
        const auto last = static_cast<std::int64_t>(std::ceil(centre + reach));
        const std::int64_t from = std::max<std::int64_t>(first, 0);
        const std::int64_t to = std::min<std::int64_t>(last, source);
        TriangleTaps& tap = taps[i];
        tap.first = static_cast<std::uint32_t>(from);
        double total = 0;
        for (std::int64_t j = from; j < to; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs((j + 0.5 - centre) / reach));
            tap.weights.push_back(static_cast<float>(w));
            total += w;
        }
        if (total <= 0) {
            // A pixel between taps takes its nearest source pixel.
            tap.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, source - 1));
            tap.weights.assign(1, 1.0f);
            continue;
        }
        for (float& w : tap.weights) w = static_cast<float>(w / total);
    }
    return taps;
}

} // namespace

std::vector<std::uint8_t> scale_pixels_triangle(std::span<const std::uint8_t> pixels, std::uint32_t channels,
                                                std::uint32_t width, std::uint32_t height, std::uint32_t new_width,
                                                std::uint32_t new_height) {
    if (width == 0 || height == 0 || new_width == 0 || new_height == 0) return {};
    const auto across = triangle_taps(width, new_width);
    const auto down = triangle_taps(height, new_height);
    // Rows first, into floats, so the second pass rounds only once.
    std::vector<float> wide(std::size_t{new_width} * height * channels);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + std::size_t{y} * width * channels;
        float* out = wide.data() + std::size_t{y} * new_width * channels;
        for (std::uint32_t x = 0; x < new_width; ++x) {
            const TriangleTaps& tap = across[x];
            for (std::uint32_t c = 0; c < channels; ++c) {
                float sum = 0;
                for (std::size_t k = 0; k < tap.weights.size(); ++k)
                    sum += tap.weights[k] * row[(tap.first + k) * channels + c];
                out[std::size_t{x} * channels + c] = sum;
            }
        }
    }
    std::vector<std::uint8_t> scaled(std::size_t{new_width} * new_height * channels);
    const std::size_t stride = std::size_t{new_width} * channels;
    std::vector<float> sums(stride);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        const TriangleTaps& tap = down[y];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const float w = tap.weights[k];
            const float* row = wide.data() + (tap.first + k) * stride;
            for (std::size_t i = 0; i < stride; ++i) sums[i] += w * row[i];
        }
        std::uint8_t* out = scaled.data() + y * stride;
        for (std::size_t i = 0; i < stride; ++i)
            out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sums[i]), 0L, 255L));
    }
    return scaled;
}

} // namespace vorna::core

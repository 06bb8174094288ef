#include "core/picture/scale_pixels.h"

#include <algorithm>
#include <cmath>

namespace vorna::core {

namespace {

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

std::vector<std::uint8_t> scale_pixels(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height) {
    if (width == new_width && height == new_height) return {pixels.begin(), pixels.end()};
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

} // namespace vorna::core

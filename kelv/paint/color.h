#pragma once
// Colours: views think in HSLA, painting needs straight RGBA. Both keep alpha.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelv {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1, straight alpha
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsla {
    float h = 0, s = 0, l = 0, a = 0;  // h in 0..1 (a fraction of the circle)
    friend bool operator==(const Hsla&, const Hsla&) = default;

    Rgba to_rgba() const {
        auto hue = [](float p, float q, float t) {
            if (t < 0) t += 1;
            if (t > 1) t -= 1;
            if (t < 1.f / 6) return p + (q - p) * 6 * t;
            if (t < 0.5f) return q;
            if (t < 2.f / 3) return p + (q - p) * (2.f / 3 - t) * 6;
            return p;
        };
        if (s == 0) return {l, l, l, a};
        float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
        float p = 2 * l - q;
        return {hue(p, q, h + 1.f / 3), hue(p, q, h), hue(p, q, h - 1.f / 3), a};
    }
    static Hsla from_rgba(Rgba c) {
        float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        float l = (mx + mn) / 2, h = 0, s = 0;
        if (mx != mn) {
            float d = mx - mn;
            s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
            if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
            else if (mx == c.g) h = (c.b - c.r) / d + 2;
            else h = (c.r - c.g) / d + 4;
            h /= 6;
        }
        return {h, s, l, c.a};
    }
    Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
    bool is_transparent() const { return a <= 0; }
};

// 0xRRGGBB, opaque.
inline Hsla rgb(uint32_t hex) {
    return Hsla::from_rgba({((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f, 1.f});
}
// 0xRRGGBBAA.
inline Hsla rgba(uint32_t hex) {
    return Hsla::from_rgba({((hex >> 24) & 0xff) / 255.f, ((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f,
                            (hex & 0xff) / 255.f});
}
inline Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }
inline Hsla transparent_black() { return {0, 0, 0, 0}; }
inline Hsla black() { return {0, 0, 0, 1}; }
inline Hsla white() { return {0, 0, 1, 1}; }

}  // namespace kelv

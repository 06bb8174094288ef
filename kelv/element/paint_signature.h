#pragma once
// Hashes of what an element paints, compared between frames to find what changed.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "kelv/layout/style.h"

namespace kelv {

class PaintSignature {
public:
    PaintSignature& add(uint64_t v) {
        h_ = (h_ ^ v) * 0x100000001b3ull;
        h_ ^= h_ >> 29;
        return *this;
    }
    template <std::integral T>
    PaintSignature& add(T v) { return add(uint64_t(v)); }
    PaintSignature& add(float v) { return add(uint64_t(std::bit_cast<uint32_t>(v))); }
    PaintSignature& add(bool v) { return add(uint64_t(v ? 1 : 2)); }
    // Eight bytes a step: long texts (release notes, a file's preview) are hashed every frame.
    PaintSignature& add(std::string_view s) {
        add(uint64_t(s.size()));
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, s.data() + i, 8);
            h_ = (h_ ^ word) * 0x100000001b3ull;
            h_ ^= h_ >> 29;
        }
        for (; i < s.size(); ++i) h_ = (h_ ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
        return *this;
    }
    PaintSignature& add(Hsla c) { return add(c.h).add(c.s).add(c.l).add(c.a); }
    PaintSignature& add(Point p) { return add(p.x).add(p.y); }
    PaintSignature& add(Size s) { return add(s.width).add(s.height); }
    template <class T>
    PaintSignature& add(const std::optional<T>& v) {
        if (!v) return add(uint64_t(0x9e37));
        return add(*v);
    }
    // The inherited text properties a leaf draws with.
    PaintSignature& add(const TextStyle& t);
    // The decoration a box paints itself: background, borders, corners, shadows, opacity
    // and the clipping of its children.
    PaintSignature& add_decoration(const Style& s);
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace kelv

#pragma once
// What a frame painted where, so that the next frame repaints only what differs: one record
// per painted element (its place, what it paints, the part of the window it can touch), and
// the comparison of two frames into the device-pixel rectangles that need painting again.
//
// A scrolling box that only moved its content can be shifted in place (a blit) instead of
// repainted: then only the strip it uncovers, and whatever else changed, is painted.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kelv/element/element.h"

namespace kelv {

struct PaintRecord {
    uint64_t id = 0;          // the element's global id
    Bounds bounds;            // its border box
    Bounds reach;             // the window area its painting can touch (clipped)
    uint64_t look = 0;        // its decoration and content; 0 paints anew every frame
    uint32_t end = 0;         // records after this one, up to `end`, are its descendants
    bool plain = false;       // a flat background and nothing else (shifts unchanged)
    bool scrolls = false;     // a scrolling box; `viewport` and `offset` are then set
    Bounds viewport;
    Point offset;
};

class FrameRecord {
public:
    // Records `root` and then the deferred overlays and `extra_roots` (drag previews), in
    // the order they are painted.
    static FrameRecord of(Element& root, std::span<Element* const> extra_roots);
    const std::vector<PaintRecord>& records() const { return records_; }
    const PaintRecord* find(uint64_t id) const;
    std::optional<size_t> index_of(uint64_t id) const;

private:
    std::vector<PaintRecord> records_;
    std::unordered_map<uint64_t, uint32_t> index_;
};

// Device pixel rectangles (whole pixels).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool is_empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct FrameDamage {
    bool full = false;                 // paint everything
    std::vector<PixelRect> rects;      // otherwise: paint these (may overlap)
    // Before painting: move the pixels of `blit_area` by `blit_by` (device pixels).
    std::optional<PixelRect> blit_area;
    int blit_dx = 0, blit_dy = 0;
    bool empty() const { return !full && rects.empty() && !blit_area; }
    // The area that changed on screen: what is painted plus what was shifted.
    std::vector<PixelRect> changed_area(int width, int height) const;
};

// Moves the pixels of `area` by (`dx`, `dy`) inside it, in a B G R A frame of `stride` bytes
// per row; what the move uncovers keeps its old pixels.
void move_pixels_within(uint8_t* pixels, int stride, const PixelRect& area, int dx, int dy);

// What must be done to the pixels of `before` (of `width` x `height` device pixels at
// `scale`) so that they show `after`.
FrameDamage compare_frames(const FrameRecord& before, const FrameRecord& after, int width, int height, float scale);

}  // namespace kelv

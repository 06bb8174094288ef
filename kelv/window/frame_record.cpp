#include "kelv/window/frame_record.h"
#include <cstring>

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "kelv/element/paint_signature.h"
#include "kelv/paint/painter.h"

namespace kelv {

namespace {

const Bounds kEverything{{-1e6f, -1e6f}, {2e6f, 2e6f}};

Bounds inner_box(const Element& e) {
    const auto& b = e.style.border_widths;
    return {e.bounds.origin + Point{b.left, b.top},
            {e.bounds.size.width - b.left - b.right, e.bounds.size.height - b.top - b.bottom}};
}

// Flat inside its box: no content of its own and square corners (borders and shadows lie
// at or outside the edges).
bool is_plain(const Element& e, std::optional<uint64_t> content) {
    const Style& s = e.style;
    const auto& r = s.corner_radii;
    return content == 0 && s.opacity >= 1 && r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 &&
           r.bottom_left <= 0;
}

struct Recorder {
    std::vector<PaintRecord>& out;
    std::vector<Element*> deferred;

    void record(Element& e, Bounds clip) {
        if (e.style.display == Display::none || e.style.opacity <= 0) return;
        size_t at = out.size();
        out.emplace_back();
        PaintRecord r;
        r.id = e.global_id;
        r.bounds = e.bounds;
        r.reach = paint_reach(e, clip);
        auto content = e.content_signature();
        if (content) r.look = PaintSignature().add_decoration(e.style).add(*content).add(e.bounds.size).value() | 1;
        r.plain = is_plain(e, content);
        Bounds child_clip = clip;
        if (e.style.overflow_x != Overflow::visible || e.style.overflow_y != Overflow::visible)
            child_clip = clip.intersect(inner_box(e));
        if (e.interactivity && e.interactivity->scroll) {
            r.scrolls = true;
            r.viewport = clip.intersect(inner_box(e));
            r.offset = e.interactivity->scroll->offset;
        }
        for (auto& c : e.children) {
            if (!c) continue;
            if (c->is_deferred()) deferred.push_back(c.get());
            else record(*c, child_clip);
        }
        r.end = uint32_t(out.size());
        out[at] = r;
    }
};

PixelRect to_pixels(Bounds b, float scale, int width, int height) {
    int l = std::max(0, int(std::floor(b.left() * scale))), t = std::max(0, int(std::floor(b.top() * scale)));
    int r = std::min(width, int(std::ceil(b.right() * scale))), btm = std::min(height, int(std::ceil(b.bottom() * scale)));
    if (r <= l || btm <= t) return {};
    return {l, t, r - l, btm - t};
}

PixelRect intersect(PixelRect a, PixelRect b) {
    int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    int r = std::min(a.x + a.width, b.x + b.width), btm = std::min(a.y + a.height, b.y + b.height);
    if (r <= l || btm <= t) return {};
    return {l, t, r - l, btm - t};
}

bool is_whole(float v) { return std::abs(v - std::round(v)) < 1e-3f; }

// A scrolling box whose content only moved: its pixels can be shifted.
struct Shift {
    size_t before_index = 0;  // the box in the earlier frame
    PixelRect area;           // its viewport
    int dx = 0, dy = 0;       // device pixels
    Point logical;            // the same in window units
};

std::optional<Shift> find_shift(const FrameRecord& before, const FrameRecord& after, int width, int height, float scale) {
    std::optional<Shift> best;
    for (const auto& n : after.records()) {
        if (!n.scrolls || n.look == 0) continue;
        auto i = before.index_of(n.id);
        if (!i) continue;
        const auto& o = before.records()[*i];
        if (!o.scrolls || o.look != n.look || !(o.bounds == n.bounds) || !(o.viewport == n.viewport)) continue;
        Point moved = o.offset - n.offset;  // the content moves against the offset
        if (moved.x == 0 && moved.y == 0) continue;
        Bounds v = n.viewport;
        float sx = moved.x * scale, sy = moved.y * scale;
        if (!is_whole(sx) || !is_whole(sy) || !is_whole(v.left() * scale) || !is_whole(v.top() * scale) ||
            !is_whole(v.right() * scale) || !is_whole(v.bottom() * scale))
            continue;
        PixelRect area = to_pixels(v, scale, width, height);
        int dx = int(std::lround(sx)), dy = int(std::lround(sy));
        if (area.is_empty() || std::abs(dx) >= area.width || std::abs(dy) >= area.height) continue;
        if (!best || area.width * area.height > best->area.width * best->area.height) best = Shift{*i, area, dx, dy, moved};
    }
    return best;
}

}  // namespace

FrameRecord FrameRecord::of(Element& root, std::span<Element* const> extra_roots) {
    FrameRecord f;
    Recorder rec{f.records_, {}};
    rec.record(root, kEverything);
    // Overlays in the order the painter takes them: by priority, earliest first on ties.
    for (size_t done = 0; done < rec.deferred.size();) {
        std::stable_sort(rec.deferred.begin() + long(done), rec.deferred.end(),
                         [](Element* a, Element* b) { return a->deferred_priority() < b->deferred_priority(); });
        Element* e = rec.deferred[done++];
        for (auto& c : e->children)
            if (c) rec.record(*c, kEverything);
    }
    for (Element* extra : extra_roots) rec.record(*extra, kEverything);
    // Two records with one id cannot be told apart: both repaint.
    for (uint32_t k = 0; k < f.records_.size(); ++k) {
        auto& r = f.records_[k];
        if (r.id == 0) {
            r.look = 0;
            continue;
        }
        auto [it, fresh] = f.index_.emplace(r.id, k);
        if (!fresh) {
            r.look = 0;
            f.records_[it->second].look = 0;
        }
    }
    return f;
}

std::optional<size_t> FrameRecord::index_of(uint64_t id) const {
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

const PaintRecord* FrameRecord::find(uint64_t id) const {
    auto i = index_of(id);
    return i ? &records_[*i] : nullptr;
}

void move_pixels_within(uint8_t* pixels, int stride, const PixelRect& a, int dx, int dy) {
    int rows = a.height - std::abs(dy), cols = a.width - std::abs(dx);
    if (rows <= 0 || cols <= 0) return;
    // Rows move towards dy; walk against the move so that no source row is overwritten first.
    for (int k = 0; k < rows; ++k) {
        int y = dy > 0 ? a.y + a.height - 1 - k : a.y + k;
        int src_y = y - dy;
        uint8_t* dst = pixels + size_t(y) * size_t(stride) + size_t(std::max(a.x, a.x + dx)) * 4;
        const uint8_t* src = pixels + size_t(src_y) * size_t(stride) + size_t(std::max(a.x, a.x - dx)) * 4;
        std::memmove(dst, src, size_t(cols) * 4);
    }
}

std::vector<PixelRect> FrameDamage::changed_area(int width, int height) const {
    if (full) return {{0, 0, width, height}};
    std::vector<PixelRect> out = rects;
    if (blit_area) out.push_back(*blit_area);
    return out;
}

FrameDamage compare_frames(const FrameRecord& before, const FrameRecord& after, int width, int height, float scale) {
    FrameDamage d;
    if (before.records().empty()) {
        d.full = true;
        return d;
    }
    auto add = [&](Bounds b) {
        PixelRect r = to_pixels(b, scale, width, height);
        if (!r.is_empty()) d.rects.push_back(r);
    };

    // Shift a scrolling box only when everything else painted over its viewport either moves
    // with it (its content), is a flat background under it, or is painted again anyway.
    std::optional<Shift> shift = find_shift(before, after, width, height, scale);
    std::vector<Bounds> repaint_after_shift;
    if (shift) {
        const auto& records = before.records();
        const PaintRecord& box = records[shift->before_index];
        for (size_t i = 0; i < records.size() && shift; ++i) {
            const auto& o = records[i];
            if (i > shift->before_index && i < box.end) continue;  // content: moves along
            if (intersect(to_pixels(o.reach, scale, width, height), shift->area).is_empty()) continue;
            bool encloses = i <= shift->before_index && o.end > shift->before_index;
            if (encloses) {
                bool covers = o.bounds.intersect(box.viewport) == box.viewport;
                if (!o.plain || !covers) shift.reset();
            } else {
                // Painted over or under the viewport: both where its pixels went and where
                // they were are painted again.
                repaint_after_shift.push_back(o.reach.intersect(box.viewport));
                repaint_after_shift.push_back(o.reach.translated(shift->logical).intersect(box.viewport));
            }
        }
    }
    auto moved = [&](size_t before_index, const PaintRecord& o) {
        if (!shift) return o;
        const PaintRecord& box = before.records()[shift->before_index];
        if (before_index <= shift->before_index || before_index >= box.end) return o;
        PaintRecord m = o;
        m.bounds = o.bounds.translated(shift->logical);
        m.reach = o.reach.translated(shift->logical).intersect(box.viewport);
        return m;
    };

    for (const auto& n : after.records()) {
        std::optional<size_t> i;
        if (n.look) i = before.index_of(n.id);
        if (!i) {
            add(n.reach);
            continue;
        }
        PaintRecord o = moved(*i, before.records()[*i]);
        if (o.look != n.look || !(o.bounds == n.bounds) || !(o.reach == n.reach)) {
            add(o.reach);
            add(n.reach);
        }
    }
    const auto& old = before.records();
    for (size_t i = 0; i < old.size(); ++i) {
        const auto* n = old[i].look ? after.find(old[i].id) : nullptr;
        if (!n || n->look == 0) add(moved(i, old[i]).reach);
    }
    if (shift) {
        for (auto& b : repaint_after_shift) add(b);
        // The strip the shift uncovers.
        PixelRect a = shift->area;
        if (shift->dy > 0) d.rects.push_back({a.x, a.y, a.width, shift->dy});
        if (shift->dy < 0) d.rects.push_back({a.x, a.y + a.height + shift->dy, a.width, -shift->dy});
        if (shift->dx > 0) d.rects.push_back({a.x, a.y, shift->dx, a.height});
        if (shift->dx < 0) d.rects.push_back({a.x + a.width + shift->dx, a.y, -shift->dx, a.height});
        d.blit_area = a;
        d.blit_dx = shift->dx;
        d.blit_dy = shift->dy;
    }
    // Overlapping rectangles become disjoint ones; past most of the window, one full
    // repaint is cheaper than many clipped ones.
    cairo_region_t* region = cairo_region_create();
    for (auto& r : d.rects) {
        cairo_rectangle_int_t c{r.x, r.y, r.width, r.height};
        cairo_region_union_rectangle(region, &c);
    }
    d.rects.clear();
    long area = 0;
    for (int k = 0, n = cairo_region_num_rectangles(region); k < n; ++k) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(region, k, &c);
        d.rects.push_back({c.x, c.y, c.width, c.height});
        area += long(c.width) * c.height;
    }
    cairo_region_destroy(region);
    if (area * 4 > long(width) * height * 3 || d.rects.size() > 64) {
        d = FrameDamage{};
        d.full = true;
    }
    return d;
}

}  // namespace kelv

#include "kelv/layout/flex.h"

#include <algorithm>
#include <cmath>

namespace kelv {

namespace {

using Opt = std::optional<float>;

struct Frame {
    Opt width, height;  // containing block's inner size, for percentages
};

bool is_row(FlexDirection d) { return d == FlexDirection::row || d == FlexDirection::row_reverse; }
bool is_reverse(FlexDirection d) { return d == FlexDirection::row_reverse || d == FlexDirection::column_reverse; }

float resolve_or(const Length& l, Opt base, float fallback) { return l.resolve(base).value_or(fallback); }

float clamp_size(float v, const Length& mn, const Length& mx, Opt base) {
    if (auto m = mx.resolve(base)) v = std::min(v, *m);
    if (auto m = mn.resolve(base)) v = std::max(v, *m);
    return std::max(v, 0.f);
}

// Sets parent links and inherited text styles for a subtree.
void prepare(Element& e, Element* parent) {
    e.parent = parent;
    e.resolved_text = e.style.text;
    if (parent) e.resolved_text.inherit(parent->resolved_text);
    e.measure_cache.clear();
    for (auto& c : e.children)
        if (c) prepare(*c, &e);
}

struct Spacing {
    float l, r, t, b;
    float h() const { return l + r; }
    float v() const { return t + b; }
};

Spacing padding_and_border(const Style& s, Opt containing_width) {
    return {resolve_or(s.padding.left, containing_width, 0) + s.border_widths.left,
            resolve_or(s.padding.right, containing_width, 0) + s.border_widths.right,
            resolve_or(s.padding.top, containing_width, 0) + s.border_widths.top,
            resolve_or(s.padding.bottom, containing_width, 0) + s.border_widths.bottom};
}

Spacing margins(const Style& s, Opt containing_width) {
    return {resolve_or(s.margin.left, containing_width, 0), resolve_or(s.margin.right, containing_width, 0),
            resolve_or(s.margin.top, containing_width, 0), resolve_or(s.margin.bottom, containing_width, 0)};
}

Size layout_box(Element& e, Opt known_w, Opt known_h, Frame frame, bool perform, LayoutContext& cx);

struct Item {
    Element* e;
    Spacing margin;
    float basis = 0;
    float main = 0;
    float cross = 0;
    bool frozen = false;
    AlignItems align = AlignItems::stretch;
    // Auto margins take a share of the free space: before and after on the main axis, and
    // on the cross axis (where they also keep the item from stretching).
    bool auto_before = false, auto_after = false;
    bool auto_cross_before = false, auto_cross_after = false;
    float baseline_offset = 0;  // baseline alignment: how far down the item goes in its line
};

}  // namespace

std::optional<float> first_baseline(Element& e, LayoutContext& cx) {
    if (e.has_intrinsic_size()) return e.baseline(cx);
    for (auto& c : e.children) {
        if (!c || c->style.display == Display::none || c->style.position == Position::absolute || c->is_deferred())
            continue;
        if (auto b = first_baseline(*c, cx)) return c->bounds.origin.y + *b;
    }
    return std::nullopt;
}

namespace {

// One flex container's layout, step by step: the in-flow children become items with a
// hypothetical main size, items break into lines, flexible lengths are resolved per line,
// cross sizes and line extents follow, then (when performing) items are placed.
struct FlexLayout {
    Element& e;
    LayoutContext& cx;
    Opt inner_w, inner_h, avail_w, avail_h;
    const Style& s = e.style;
    bool row = is_row(s.flex_direction);
    Opt inner_main = row ? inner_w : inner_h;
    Opt inner_cross = row ? inner_h : inner_w;
    Opt avail_main = inner_main ? inner_main : (row ? avail_w : avail_h);
    float gap_main = row ? s.gap_x : s.gap_y;
    float gap_cross = row ? s.gap_y : s.gap_x;
    Frame child_frame{inner_w, inner_h};
    AlignItems container_align = s.align_items.value_or(AlignItems::stretch);

    std::vector<Item> items;
    std::vector<std::pair<size_t, size_t>> lines;  // item ranges
    std::vector<float> line_cross;
    bool single_line = true;
    float content_main = 0, content_cross = 0;

    void collect_items() {
        for (auto& c : e.children) {
            if (!c || c->style.display == Display::none || c->style.position == Position::absolute || c->is_deferred())
                continue;
            Item it{c.get(), margins(c->style, inner_w)};
            const Style& cs = c->style;
            it.auto_before = (row ? cs.margin.left : cs.margin.top).is_auto();
            it.auto_after = (row ? cs.margin.right : cs.margin.bottom).is_auto();
            it.auto_cross_before = (row ? cs.margin.top : cs.margin.left).is_auto();
            it.auto_cross_after = (row ? cs.margin.bottom : cs.margin.right).is_auto();
            it.align = cs.align_self.value_or(container_align);
            if (it.align == AlignItems::baseline && !row) it.align = AlignItems::start;  // no baselines across a column
            if (it.auto_cross_before || it.auto_cross_after) it.align = AlignItems::start;
            float m_cross = row ? it.margin.v() : it.margin.h();
            Opt stretch_cross;
            if (it.align == AlignItems::stretch && inner_cross && (row ? cs.height : cs.width).is_auto())
                stretch_cross = std::max(0.f, *inner_cross - m_cross);
            if (auto b = cs.flex_basis.resolve(inner_main)) {
                it.basis = *b;
            } else if (auto m = (row ? cs.width : cs.height).resolve(inner_main)) {
                it.basis = *m;
            } else {
                Frame measure_frame = child_frame;
                if (row && !measure_frame.width) measure_frame.width = avail_main;
                if (!row && !measure_frame.width) measure_frame.width = avail_w;
                Size content = row ? layout_box(*c, std::nullopt, stretch_cross, measure_frame, false, cx)
                                   : layout_box(*c, stretch_cross, std::nullopt, measure_frame, false, cx);
                it.basis = row ? content.width : content.height;
            }
            it.main = clamp_size(it.basis, row ? cs.min_width : cs.min_height, row ? cs.max_width : cs.max_height, inner_main);
            items.push_back(it);
        }
    }

    void break_into_lines() {
        size_t start = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].main + (row ? items[i].margin.h() : items[i].margin.v());
            if (s.flex_wrap == FlexWrap::wrap && avail_main && i > start && used + gap_main + outer > *avail_main + 0.01f) {
                lines.emplace_back(start, i);
                start = i;
                used = 0;
            }
            used += (i > start ? gap_main : 0) + outer;
        }
        if (start < items.size() || lines.empty()) lines.emplace_back(start, items.size());
    }

    void resolve_flexible_lengths() {
        for (auto [a, b] : lines) {
            if (!inner_main) break;
            for (int round = 0; round < 4; ++round) {
                float used = 0, grow = 0, shrink = 0;
                for (size_t i = a; i < b; ++i) {
                    auto& it = items[i];
                    used += (row ? it.margin.h() : it.margin.v()) + (i > a ? gap_main : 0);
                    used += it.frozen ? it.main : it.basis;
                    if (!it.frozen) {
                        grow += it.e->style.flex_grow;
                        shrink += it.e->style.flex_shrink * it.basis;
                    }
                }
                float free = *inner_main - used;
                // Content of a scrolling box keeps its size and overflows instead.
                if (free < 0 && (row ? s.overflow_x : s.overflow_y) == Overflow::scroll) free = 0;
                bool growing = free > 0;
                if ((growing && grow <= 0) || (!growing && shrink <= 0) || free == 0) {
                    for (size_t i = a; i < b; ++i)
                        if (!items[i].frozen) {
                            auto& it = items[i];
                            const Style& cs = it.e->style;
                            it.main = clamp_size(it.basis, row ? cs.min_width : cs.min_height,
                                                 row ? cs.max_width : cs.max_height, inner_main);
                        }
                    break;
                }
                bool clamped = false;
                for (size_t i = a; i < b; ++i) {
                    auto& it = items[i];
                    if (it.frozen) continue;
                    const Style& cs = it.e->style;
                    float target = growing ? it.basis + free * cs.flex_grow / grow
                                           : it.basis + free * (cs.flex_shrink * it.basis) / shrink;
                    float c = clamp_size(target, row ? cs.min_width : cs.min_height, row ? cs.max_width : cs.max_height,
                                         inner_main);
                    if (std::abs(c - target) > 0.001f) {
                        it.frozen = true;
                        clamped = true;
                    }
                    it.main = c;
                }
                if (!clamped) break;
            }
        }
    }

    void size_cross_axes() {
        single_line = lines.size() == 1;
        for (auto [a, b] : lines) {
            float cross = 0;
            for (size_t i = a; i < b; ++i) {
                auto& it = items[i];
                const Style& cs = it.e->style;
                float m_cross = row ? it.margin.v() : it.margin.h();
                if (auto v = (row ? cs.height : cs.width).resolve(inner_cross)) {
                    it.cross = *v;
                } else if (it.align == AlignItems::stretch && inner_cross && single_line) {
                    it.cross = std::max(0.f, *inner_cross - m_cross);
                } else {
                    Size sz = row ? layout_box(*it.e, it.main, std::nullopt, child_frame, false, cx)
                                  : layout_box(*it.e, std::nullopt, it.main, Frame{inner_w ? inner_w : avail_w, inner_h}, false, cx);
                    it.cross = row ? sz.height : sz.width;
                }
                it.cross = clamp_size(it.cross, row ? cs.min_height : cs.min_width, row ? cs.max_height : cs.max_width,
                                      inner_cross);
                cross = std::max(cross, it.cross + m_cross);
            }
            // Baseline-aligned items line up their first baselines; an item without text lines
            // up its bottom edge. Finding a baseline takes a layout of the item.
            std::optional<float> line_baseline;
            for (size_t i = a; i < b; ++i) {
                auto& it = items[i];
                if (it.align != AlignItems::baseline) continue;
                layout_box(*it.e, it.main, it.cross, child_frame, true, cx);
                it.baseline_offset = it.margin.t + first_baseline(*it.e, cx).value_or(it.cross);
                line_baseline = std::max(line_baseline.value_or(0.f), it.baseline_offset);
            }
            for (size_t i = a; i < b && line_baseline; ++i) {
                auto& it = items[i];
                if (it.align != AlignItems::baseline) continue;
                it.baseline_offset = *line_baseline - it.baseline_offset;
                cross = std::max(cross, it.baseline_offset + it.cross + it.margin.v());
            }
            if (single_line && inner_cross) cross = *inner_cross;
            line_cross.push_back(cross);
            // Stretch items to the line once it is known.
            for (size_t i = a; i < b; ++i) {
                auto& it = items[i];
                const Style& cs = it.e->style;
                if (it.align == AlignItems::stretch && (row ? cs.height : cs.width).is_auto())
                    it.cross = clamp_size(cross - (row ? it.margin.v() : it.margin.h()), row ? cs.min_height : cs.min_width,
                                          row ? cs.max_height : cs.max_width, inner_cross);
            }
        }
    }

    void measure_content() {
        for (size_t l = 0; l < lines.size(); ++l) {
            auto [a, b] = lines[l];
            float used = 0;
            for (size_t i = a; i < b; ++i)
                used += items[i].main + (row ? items[i].margin.h() : items[i].margin.v()) + (i > a ? gap_main : 0);
            content_main = std::max(content_main, used);
            content_cross += line_cross[l] + (l > 0 ? gap_cross : 0);
        }
    }

    void place_items() {
        float container_main = inner_main.value_or(content_main);
        bool reverse = is_reverse(s.flex_direction);
        float cross_pos = 0;
        for (size_t l = 0; l < lines.size(); ++l) {
            auto [a, b] = lines[l];
            size_t n = b - a;
            float used = 0;
            for (size_t i = a; i < b; ++i)
                used += items[i].main + (row ? items[i].margin.h() : items[i].margin.v()) + (i > a ? gap_main : 0);
            float free = container_main - used;
            float start = 0, between = 0;
            size_t autos = 0;
            for (size_t i = a; i < b; ++i) autos += size_t(items[i].auto_before) + size_t(items[i].auto_after);
            float auto_share = autos > 0 && free > 0 ? free / float(autos) : 0;
            // Auto margins take the free space first; what they take is gone for justify.
            if (autos > 0) free = std::min(free, 0.f);
            switch (s.justify_content) {
                case JustifyContent::start: break;
                case JustifyContent::end: start = free; break;
                case JustifyContent::center: start = free / 2; break;
                case JustifyContent::space_between: between = n > 1 && free > 0 ? free / float(n - 1) : 0; break;
                case JustifyContent::space_around:
                    between = free > 0 ? free / float(n) : 0;
                    start = between / 2;
                    break;
                case JustifyContent::space_evenly:
                    between = free > 0 ? free / float(n + 1) : 0;
                    start = between;
                    break;
            }
            float pos = start;
            for (size_t k = 0; k < n; ++k) {
                auto& it = items[a + k];
                float m_before = (row ? it.margin.l : it.margin.t) + (it.auto_before ? auto_share : 0);
                float m_after = (row ? it.margin.r : it.margin.b) + (it.auto_after ? auto_share : 0);
                float m_cross_before = row ? it.margin.t : it.margin.l;
                float m_cross = row ? it.margin.v() : it.margin.h();
                float main_pos = pos + m_before;
                if (reverse) main_pos = container_main - pos - m_before - it.main;
                float free_cross = line_cross[l] - it.cross - m_cross;
                float cross_off = 0;
                switch (it.align) {
                    case AlignItems::end: cross_off = free_cross; break;
                    case AlignItems::center: cross_off = free_cross / 2; break;
                    case AlignItems::baseline: cross_off = it.baseline_offset; break;
                    default: break;
                }
                if (it.auto_cross_before || it.auto_cross_after)
                    cross_off = std::max(0.f, it.auto_cross_before && it.auto_cross_after ? free_cross / 2
                                              : it.auto_cross_before                     ? free_cross
                                                                                         : 0.f);
                float cp = cross_pos + m_cross_before + cross_off;
                Size sz = row ? layout_box(*it.e, it.main, it.cross, child_frame, true, cx)
                              : layout_box(*it.e, it.cross, it.main, child_frame, true, cx);
                it.e->bounds.size = sz;
                it.e->bounds.origin = row ? Point{main_pos, cp} : Point{cp, main_pos};
                pos += m_before + it.main + m_after + gap_main + between;
            }
            cross_pos += line_cross[l] + gap_cross;
        }
    }
};

// Places the in-flow children of a flex container; answers the content size.
Size layout_flex(Element& e, Opt inner_w, Opt inner_h, Opt avail_w, Opt avail_h, bool perform, LayoutContext& cx) {
    FlexLayout flex{e, cx, inner_w, inner_h, avail_w, avail_h};
    flex.collect_items();
    flex.break_into_lines();
    flex.resolve_flexible_lengths();
    flex.size_cross_axes();
    flex.measure_content();
    if (perform) flex.place_items();
    return flex.row ? Size{flex.content_main, flex.content_cross} : Size{flex.content_cross, flex.content_main};
}

void layout_absolute(Element& e, Size box, const Spacing& pb, LayoutContext& cx) {
    // The containing block is the padding box.
    float cw = box.width - e.style.border_widths.left - e.style.border_widths.right;
    float ch = box.height - e.style.border_widths.top - e.style.border_widths.bottom;
    for (auto& c : e.children) {
        if (!c || c->style.display == Display::none) continue;
        bool deferred = c->is_deferred();
        if (c->style.position != Position::absolute && !deferred) continue;
        const Style& cs = c->style;
        Spacing m = margins(cs, cw);
        Opt l = cs.inset.left.resolve(cw), r = cs.inset.right.resolve(cw);
        Opt t = cs.inset.top.resolve(ch), b = cs.inset.bottom.resolve(ch);
        Opt w = cs.width.resolve(cw), h = cs.height.resolve(ch);
        if (!w && l && r) w = std::max(0.f, cw - *l - *r - m.h());
        if (!h && t && b) h = std::max(0.f, ch - *t - *b - m.v());
        Size sz = layout_box(*c, w, h, Frame{cw, ch}, true, cx);
        float x = l ? *l + m.l : (r ? cw - *r - m.r - sz.width : pb.l - e.style.border_widths.left + m.l);
        float y = t ? *t + m.t : (b ? ch - *b - m.b - sz.height : pb.t - e.style.border_widths.top + m.t);
        c->bounds = {{x + e.style.border_widths.left, y + e.style.border_widths.top}, sz};
    }
}

Size layout_box(Element& e, Opt known_w, Opt known_h, Frame frame, bool perform, LayoutContext& cx) {
    const Style& s = e.style;
    if (s.display == Display::none) return {};
    if (!perform) {
        for (const auto& m : e.measure_cache)
            if (m.known_width == known_w && m.known_height == known_h && m.containing_width == frame.width &&
                m.containing_height == frame.height)
                return m.size;
    }
    Spacing pb = padding_and_border(s, frame.width);
    Opt w = known_w ? known_w : s.width.resolve(frame.width);
    Opt h = known_h ? known_h : s.height.resolve(frame.height);
    if (w && !known_w) w = clamp_size(*w, s.min_width, s.max_width, frame.width);
    if (h && !known_h) h = clamp_size(*h, s.min_height, s.max_height, frame.height);
    Opt inner_w = w ? Opt(std::max(0.f, *w - pb.h())) : std::nullopt;
    Opt inner_h = h ? Opt(std::max(0.f, *h - pb.v())) : std::nullopt;
    // Without a width of its own, a box may use what its container offers (wrapping text).
    Opt avail_w = inner_w ? inner_w : (frame.width ? Opt(std::max(0.f, *frame.width - pb.h())) : std::nullopt);
    Opt avail_h = inner_h ? inner_h : std::nullopt;

    Size content;
    if (e.has_intrinsic_size()) {
        content = e.measure(avail_w, cx);
    } else if (perform && w && h) {
        e.bounds.size = {*w, *h};
        if (!e.layout_children(cx)) content = layout_flex(e, inner_w, inner_h, avail_w, avail_h, true, cx);
        else content = e.content_size;
    } else {
        content = layout_flex(e, inner_w, inner_h, avail_w, avail_h, false, cx);
    }
    Size size{w ? *w : clamp_size(content.width + pb.h(), s.min_width, s.max_width, frame.width),
              h ? *h : clamp_size(content.height + pb.v(), s.min_height, s.max_height, frame.height)};

    if (perform) {
        e.bounds.size = size;
        if (!(w && h) && !e.has_intrinsic_size()) {
            // Sizes became known only now: place the children with them.
            Opt iw = std::max(0.f, size.width - pb.h()), ih = std::max(0.f, size.height - pb.v());
            if (!e.layout_children(cx)) layout_flex(e, iw, ih, iw, ih, true, cx);
        }
        layout_absolute(e, size, pb, cx);
        // Children were placed relative to the content box; make them relative to the border box.
        float right = 0, bottom = 0;
        for (auto& c : e.children) {
            if (!c || c->style.display == Display::none) continue;
            if (c->style.position != Position::absolute && !c->is_deferred() && !e.has_intrinsic_size())
                c->bounds.origin = c->bounds.origin + Point{pb.l, pb.t};
            Spacing m = margins(c->style, frame.width);
            right = std::max(right, c->bounds.right() + m.r);
            bottom = std::max(bottom, c->bounds.bottom() + m.b);
        }
        if (!e.children.empty() || e.content_size.width == 0)
            e.content_size = {std::max(right + pb.r, content.width + pb.h()), std::max(bottom + pb.b, content.height + pb.v())};
    } else {
        e.measure_cache.push_back({known_w, known_h, frame.width, frame.height, size});
    }
    return size;
}

// Turns parent-relative positions into window coordinates, applying scroll offsets.
void finalize(Element& e, Point parent_origin, Point scroll) {
    // The scroll comes off first: far down a long list both are large
    // floats whose difference is exact, where the parent's origin added
    // first would round every row by a different amount.
    e.bounds.origin = parent_origin + (e.bounds.origin - scroll);
    Point child_scroll{};
    if (e.interactivity && e.interactivity->scroll) {
        auto& st = *e.interactivity->scroll;
        st.viewport = e.bounds.size;
        st.content = e.content_size;
        st.clamp();
        child_scroll = st.offset;
    }
    for (auto& c : e.children)
        if (c && c->style.display != Display::none) finalize(*c, e.bounds.origin, child_scroll);
}

}  // namespace

void layout_tree(Element& root, Size size, LayoutContext& cx) {
    prepare(root, nullptr);
    root.bounds.origin = {};
    layout_box(root, size.width, size.height, Frame{size.width, size.height}, true, cx);
    root.bounds.origin = {};
    finalize(root, {}, {});
}

Size layout_child(Element& child, Element& parent, Point position, std::optional<float> width,
                  std::optional<float> height, LayoutContext& cx) {
    prepare(child, &parent);
    Size sz = layout_box(child, width, height, Frame{width, height}, true, cx);
    child.bounds = {position, sz};
    return sz;
}

}  // namespace kelv

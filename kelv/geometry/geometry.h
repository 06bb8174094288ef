#pragma once
// Plain geometry in logical pixels (device pixels divided by the scale factor).

#include <algorithm>
#include <cmath>

namespace kelv {

struct Point {
    float x = 0;
    float y = 0;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(Size, Size) = default;
};

struct Bounds {
    Point origin;
    Size size;

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
    bool is_empty() const { return size.width <= 0 || size.height <= 0; }
    Bounds intersect(const Bounds& other) const {
        float l = std::max(left(), other.left()), t = std::max(top(), other.top());
        float r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
        return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
    }
    Bounds translated(Point by) const { return {origin + by, size}; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

template <class T>
struct Edges {
    T top{};
    T right{};
    T bottom{};
    T left{};
    static Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

template <class T>
struct Corners {
    T top_left{};
    T top_right{};
    T bottom_right{};
    T bottom_left{};
    static Corners all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace kelv

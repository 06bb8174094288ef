#pragma once
// The program's two colour sets. Every view keeps a copy of the active Palette and its
// widgets take colours from it by role. Colours are straight (not premultiplied) RGBA;
// `hsla` converts one for the framework with its alpha kept.

#include <cstdint>

#include "kelv/paint/color.h"

namespace vorna::uikit {

using Rgba = kelv::Rgba;

// #RRGGBB with an alpha, each byte divided by 255.
constexpr Rgba rgb_hex(uint32_t hex, float alpha = 1.f) {
    return {float((hex >> 16) & 0xff) / 255.f, float((hex >> 8) & 0xff) / 255.f, float(hex & 0xff) / 255.f, alpha};
}
constexpr Rgba with_alpha(Rgba c, float alpha) { return {c.r, c.g, c.b, alpha}; }
// Red, green and blue multiplied by `factor`, alpha unchanged (darker looks).
constexpr Rgba scale_rgb(Rgba c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }
inline kelv::Hsla hsla(Rgba c) { return kelv::Hsla::from_rgba(c); }

struct Palette {
    Rgba chrome;
    Rgba background;
    Rgba surface_translucent;
    Rgba surface;
    Rgba sidebar;
    Rgba field;
    Rgba control;
    Rgba pressed;
    Rgba shade;
    Rgba primary;
    Rgba primary_hover;
    Rgba on_primary;
    Rgba orange;
    Rgba green;
    Rgba danger;
    Rgba folder;
    Rgba folder_back;
    Rgba elevated;
    Rgba muted;
    Rgba separator;
    Rgba border;
    Rgba tab_strip;
    Rgba hover;
    Rgba text;
    Rgba text_secondary;
    Rgba text_faint;
    Rgba accent;
    Rgba accent_soft;
    Rgba accent_border;
    Rgba accent_faint;
    Rgba neutral_soft;
    Rgba shade_fixed;
    uint8_t dark = 0;

    static Palette for_mode(bool dark);
    friend bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace vorna::uikit

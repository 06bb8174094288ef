#include "uikit/palette.h"

namespace vorna::uikit {

namespace {

constexpr Palette light_set{
    .chrome = rgb_hex(0xE9EAED),
    .background = rgb_hex(0xFFFFFF),
    .surface_translucent = rgb_hex(0xFAFAFB, 0.7f),
    .surface = rgb_hex(0xFAFAFB),
    .sidebar = rgb_hex(0xF4F5F7),
    .field = rgb_hex(0xFFFFFF),
    .control = rgb_hex(0xFFFFFF),
    .pressed = rgb_hex(0x000000, 0.085f),
    .shade = rgb_hex(0x000000, 0.07f),
    .primary = rgb_hex(0x0B7D70),
    .primary_hover = rgb_hex(0x096C61),
    .on_primary = rgb_hex(0xFFFFFF),
    .orange = rgb_hex(0xC77700),
    .green = rgb_hex(0x1E8E3E),
    .danger = rgb_hex(0xD23B32),
    .folder = rgb_hex(0x4C8EEA),
    .folder_back = rgb_hex(0x3B78D8),
    .elevated = rgb_hex(0xFFFFFF),
    .muted = rgb_hex(0xF1F2F4),
    .separator = rgb_hex(0x000000, 0.08f),
    .border = rgb_hex(0x000000, 0.11f),
    .tab_strip = rgb_hex(0x000000, 0.0595f),
    .hover = rgb_hex(0x000000, 0.045f),
    .text = rgb_hex(0x1C1E21),
    .text_secondary = rgb_hex(0x5F646C),
    .text_faint = rgb_hex(0x8E939B),
    .accent = rgb_hex(0x0B7D70),
    .accent_soft = rgb_hex(0x0B7D70, 0.11f),
    .accent_border = rgb_hex(0x0B7D70, 0.38f),
    .accent_faint = rgb_hex(0x0B7D70, 0.13f),
    .neutral_soft = rgb_hex(0x5F646C, 0.16f),
    .shade_fixed = rgb_hex(0x000000, 0.1f),
    .dark = 0,
};

constexpr Palette dark_set{
    .chrome = rgb_hex(0x141517),
    .background = rgb_hex(0x1B1C1E),
    .surface_translucent = rgb_hex(0x222326, 0.7f),
    .surface = rgb_hex(0x222326),
    .sidebar = rgb_hex(0x1E1F22),
    .field = rgb_hex(0x2A2B2F),
    .control = rgb_hex(0xFFFFFF, 0.045f),
    .pressed = rgb_hex(0xFFFFFF, 0.1f),
    .shade = rgb_hex(0xFFFFFF, 0.09f),
    .primary = rgb_hex(0x13917F),
    .primary_hover = rgb_hex(0x17A28E),
    .on_primary = rgb_hex(0xFFFFFF),
    .orange = rgb_hex(0xF0A23B),
    .green = rgb_hex(0x4CC774),
    .danger = rgb_hex(0xFF6B61),
    .folder = rgb_hex(0x5B9BF0),
    .folder_back = rgb_hex(0x477FD6),
    .elevated = rgb_hex(0x2B2C30),
    .muted = rgb_hex(0x26272B),
    .separator = rgb_hex(0xFFFFFF, 0.075f),
    .border = rgb_hex(0xFFFFFF, 0.1f),
    .tab_strip = rgb_hex(0xFFFFFF, 0.07f),
    .hover = rgb_hex(0xFFFFFF, 0.06f),
    .text = rgb_hex(0xEDEEF0),
    .text_secondary = rgb_hex(0xA1A5AD),
    .text_faint = rgb_hex(0x6E727A),
    .accent = rgb_hex(0x3FCDB6),
    .accent_soft = rgb_hex(0x3FCDB6, 0.16f),
    .accent_border = rgb_hex(0x3FCDB6, 0.42f),
    .accent_faint = rgb_hex(0x3FCDB6, 0.13f),
    .neutral_soft = rgb_hex(0xA1A5AD, 0.16f),
    .shade_fixed = rgb_hex(0x000000, 0.1f),
    .dark = 1,
};

}  // namespace

Palette Palette::for_mode(bool is_dark) { return is_dark ? dark_set : light_set; }

}  // namespace vorna::uikit

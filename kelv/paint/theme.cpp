#include "kelv/paint/theme.h"

namespace kelv {

Theme Theme::for_mode(ThemeMode mode) {
    Theme t;
    t.mode = mode;
    if (mode == ThemeMode::light) {
        t.background = rgb(0xffffff);
        t.foreground = rgb(0x18181b);
        t.border = rgb(0xe4e4e7);
        t.input_border = rgb(0xd4d4d8);
        t.muted = rgb(0xf4f4f5);
        t.muted_foreground = rgb(0x71717a);
        t.accent = rgb(0xf4f4f5);
        t.accent_foreground = rgb(0x18181b);
        t.primary = rgb(0x2563eb);
        t.primary_foreground = rgb(0xffffff);
        t.ring = rgb(0x3b82f6);
        t.caret = rgb(0x18181b);
        t.selection = rgba(0x3b82f666);
        t.popover = rgb(0xffffff);
        t.popover_foreground = rgb(0x18181b);
        t.list_hover = rgb(0xf4f4f5);
        t.list_active = rgba(0x3b82f633);
        t.list_active_border = rgb(0x3b82f6);
        t.switch_thumb = rgb(0xffffff);
        t.tab = transparent_black();
        t.tab_active = rgb(0xffffff);
        t.tab_foreground = rgb(0x71717a);
        t.tab_active_foreground = rgb(0x18181b);
        t.tab_bar = rgb(0xf4f4f5);
        t.tab_bar_segmented = rgb(0xe4e4e7);
        t.scrollbar_thumb = rgba(0x0000004d);
        t.scrollbar_thumb_hover = rgba(0x00000080);
        t.scrollbar_track = transparent_black();
    } else {
        t.background = rgb(0x09090b);
        t.foreground = rgb(0xfafafa);
        t.border = rgb(0x27272a);
        t.input_border = rgb(0x3f3f46);
        t.muted = rgb(0x27272a);
        t.muted_foreground = rgb(0xa1a1aa);
        t.accent = rgb(0x27272a);
        t.accent_foreground = rgb(0xfafafa);
        t.primary = rgb(0x3b82f6);
        t.primary_foreground = rgb(0xffffff);
        t.ring = rgb(0x60a5fa);
        t.caret = rgb(0xfafafa);
        t.selection = rgba(0x60a5fa66);
        t.popover = rgb(0x18181b);
        t.popover_foreground = rgb(0xfafafa);
        t.list_hover = rgb(0x27272a);
        t.list_active = rgba(0x60a5fa33);
        t.list_active_border = rgb(0x60a5fa);
        t.switch_thumb = rgb(0xffffff);
        t.tab = transparent_black();
        t.tab_active = rgb(0x27272a);
        t.tab_foreground = rgb(0xa1a1aa);
        t.tab_active_foreground = rgb(0xfafafa);
        t.tab_bar = rgb(0x18181b);
        t.tab_bar_segmented = rgb(0x27272a);
        t.scrollbar_thumb = rgba(0xffffff4d);
        t.scrollbar_thumb_hover = rgba(0xffffff80);
        t.scrollbar_track = transparent_black();
    }
    return t;
}

}  // namespace kelv

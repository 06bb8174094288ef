#include "uikit/theme.h"

#include "kelv/paint/theme.h"
#include "kelv/window/window.h"

namespace vorna::uikit {

namespace {

void redraw_all(kelv::App& app) {
    for (auto id : app.windows()) {
        if (auto* w = app.window(id)) {
            // The window background is not part of any element, so the whole frame is painted.
            w->invalidate_pixels();
            w->refresh();
        }
    }
}

}  // namespace

void install_theme_from_palette(const Palette& p, kelv::App& app) {
    app.check_main_thread("installing the theme");
    // Every role starts from the framework's value for the mode, whether or not it changed.
    app.set_global(kelv::Theme::for_mode(p.dark ? kelv::ThemeMode::dark : kelv::ThemeMode::light));
    auto& t = app.global<kelv::Theme>();

    t.background = hsla(p.background);
    t.border = hsla(p.border);
    t.input_border = hsla(p.border);
    t.foreground = hsla(p.text);
    t.accent_foreground = hsla(p.text);
    t.popover = hsla(p.elevated);
    t.popover_foreground = hsla(p.text);
    t.accent = hsla(p.accent_soft);
    t.list_active = hsla(p.accent_soft);
    t.list_active_border = hsla(p.accent_border);
    t.list_hover = hsla(p.hover);
    t.muted = hsla(p.muted);
    t.muted_foreground = hsla(p.text_secondary);
    t.primary = hsla(p.accent);
    t.ring = hsla(p.accent);
    t.caret = hsla(p.accent);
    t.selection = hsla(p.accent_soft);
    t.switch_thumb = kelv::white();
    t.tab = kelv::transparent_black();
    t.tab_active = hsla(p.elevated);
    t.tab_active_foreground = hsla(p.text);
    t.tab_foreground = hsla(p.text_secondary);
    t.tab_bar = hsla(p.tab_strip);
    t.tab_bar_segmented = hsla(p.tab_strip);

    t.font_size = 13;
    t.radius = 8;
    redraw_all(app);
}

}  // namespace vorna::uikit

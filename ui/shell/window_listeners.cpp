#include "ui/shell/window_listeners.h"

#include "kelv/window/window.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/script/bootstrap.h"
#include "ui/shell/ffmpeg_install_slot.h"
#include "ui/shell/launch.h"
#include "ui/shell/windows.h"
#include "ui/update/update_tasks.h"
#include "uikit/theme.h"

namespace vorna::ui {

namespace {

bool is_dark(kelv::WindowAppearance appearance) {
    return appearance == kelv::WindowAppearance::dark || appearance == kelv::WindowAppearance::vibrant_dark;
}

// The theme setting lives in settings.json, read off the window thread; the
// window's own appearance decides when the setting follows the desktop.
void follow_appearance(kelv::App& app, kelv::WindowId id, kelv::WeakEntity<ExplorerView> view) {
    app.foreground_executor()
        .spawn([&app, id, view]() -> kelv::Task<void> {
            kelv::Task<core::StartTheme> reading =
                app.background_executor().spawn([] { return theme_from_environment(); });
            const core::StartTheme theme = co_await reading;
            kelv::Window* window = app.window(id);
            if (window == nullptr) co_return;
            const bool dark = theme == core::StartTheme::follow_desktop
                                  ? is_dark(window->platform_window().appearance())
                                  : theme == core::StartTheme::dark;
            const uikit::Palette palette = uikit::Palette::for_mode(dark);
            const bool alive = view.update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                v.palette = palette;
                cx.notify();
            });
            if (!alive) co_return;
            uikit::install_theme_from_palette(palette, app);
            window->refresh();
        })
        .detach();
}

// The update check of an activation, unless one ran less than 30 seconds of
// monotonic time ago (a clock that went backwards counts as too soon).
void check_updates_on_activation(kelv::App& app) {
    Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return;
    const kelv::Instant now = app.foreground_executor().now();
    if (updates->last_activation_check && now - *updates->last_activation_check < activation_check_interval) return;
    updates->last_activation_check = now;
    // A check of its own, not the menu's request: that one opens the update window.
    check_for_updates(app, updates->updater, core::check_trigger_automatic);
}

} // namespace

void wire_explorer_window(kelv::App& app, kelv::WindowId window, const kelv::WeakEntity<ExplorerView>& view,
                          bool scripted) {
    if (kelv::Window* w = app.window(window)) {
        w->on_appearance_changed([view](kelv::Window& changed) {
            if (view.upgrade()) follow_appearance(changed.app(), changed.id(), view);
        });
        w->on_active_changed([view](kelv::Window& changed, bool active) {
            const auto live = view.upgrade();
            if (!active || !live) return;
            check_updates_on_activation(changed.app());
            // FFmpeg put in place by another program while this one ran is
            // noticed when the user comes back to a window.
            refresh_ffmpeg_availability(changed.app(), live->read(changed.app()).services.data_folder);
            remove_deferred_placement(changed.app(), changed.id());
        });
        w->on_shown_changed([view](kelv::Window& changed, bool shown) {
            if (!shown && view.upgrade()) remove_deferred_placement(changed.app(), changed.id());
        });
    }
    if (scripted) ui_script_bootstrap(app, window, view);
}

} // namespace vorna::ui

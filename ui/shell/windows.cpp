#include "ui/shell/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "platform/app_env/panel_commands.h"
#include "platform/app_env/shared_stores.h"
#include "ui/explorer/parked_sessions.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/shell/background_tasks.h"
#include "ui/shell/launch.h"
#include "ui/shell/window_listeners.h"
#include "uikit/palette.h"
#include "uikit/theme.h"

namespace vorna::ui {

namespace {

constexpr kelv::Size explorer_size{1180, 760};
constexpr kelv::Size explorer_min_size{690, 420};

bool window_open(kelv::App& app, kelv::WindowId window) {
    return app.window(window) != nullptr;
}

} // namespace

kelv::Bounds centred_bounds(kelv::App& app, kelv::Size size) {
    kelv::Bounds bounds{{0, 0}, size};
    if (auto display = app.platform().primary_display()) {
        const kelv::Bounds screen = display->bounds();
        bounds.origin = {screen.origin.x + (screen.size.width - size.width) / 2,
                         screen.origin.y + (screen.size.height - size.height) / 2};
    }
    return bounds;
}

bool theme_is_dark(kelv::App& app, core::StartTheme theme) {
    switch (theme) {
    case core::StartTheme::dark:
        return true;
    case core::StartTheme::light:
        return false;
    case core::StartTheme::follow_desktop:
        break;
    }
    const kelv::WindowAppearance appearance = app.platform().window_appearance();
    return appearance == kelv::WindowAppearance::dark || appearance == kelv::WindowAppearance::vibrant_dark;
}

bool open_root_window(kelv::App& app, std::optional<std::string> start, const ExplorerServices& services,
                      bool scripted) {
    if (platform::index_onboarding_needed() && request_onboarding_gate(app, true)) return false;

    const uikit::Palette palette = uikit::Palette::for_mode(theme_is_dark(app, theme_from_environment()));
    uikit::install_theme_from_palette(palette, app);

    kelv::WindowOptions options;
    options.params.bounds = scripted ? kelv::Bounds{{30000, 30000}, explorer_size} : centred_bounds(app, explorer_size);
    options.params.min_size = explorer_min_size;
    options.params.focus = !scripted;
    options.params.app_id = std::string(explorer_app_id);
    options.params.title = std::string(core::ui_text(settings_language(), core::text::vorna_explorer));

    std::optional<kelv::WeakEntity<ExplorerView>> weak_view;
    auto opened =
        app.open_window_with_view<ExplorerView>(std::move(options), [&](kelv::Window& window, kelv::App& app) {
            kelv::Entity<ExplorerView> view = app.new_entity<ExplorerView>([&](ExplorerView::Cx& cx) {
                return ExplorerView::make({.folder = std::move(start), .window = window.id(), .palette = palette},
                                          services, cx);
            });
            weak_view = view.downgrade();
            return view;
        });
    if (!opened) {
        std::fprintf(stderr, "탐색기 창을 열 수 없음: %s\n", opened.error().chain().c_str());
        if (app.windows().empty() && !Parked::has_sessions(app)) app.quit();
        return false;
    }

    if (!app.has_global<Views>()) app.set_global(Views{});
    prune_views(app);
    app.global<Views>().entries.push_back({*opened, *weak_view});
    if (scripted) {
        app.set_global(ScriptWindow{*opened});
    } else {
        app.platform().activate(true);
    }
    wire_explorer_window(app, *opened, *weak_view, scripted);
    // The start-up steps (the download offer, the questions, the index) are
    // taken before the window is first drawn, so that its first frame shows
    // what they open instead of being drawn again with it.
    weak_view->update(app, [](ExplorerView& view, ExplorerView::Cx& cx) { advance_startup_prompts(view, cx); });
    return true;
}

void prune_views(kelv::App& app) {
    Views* views = app.try_global<Views>();
    if (views == nullptr) return;
    std::erase_if(views->entries,
                  [&](const ViewEntry& entry) { return !window_open(app, entry.window) || !entry.view.upgrade(); });
}

void redraw_explorer_views(kelv::App& app) {
    app.foreground_executor().post([&app] {
        for (const ViewEntry& entry : live_views(app)) {
            if (auto view = entry.view.upgrade())
                view->update(app, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
        }
    });
}

std::vector<ViewEntry> live_views(kelv::App& app) {
    std::vector<ViewEntry> live;
    if (Views* views = app.try_global<Views>()) {
        for (const ViewEntry& entry : views->entries) {
            if (window_open(app, entry.window) && entry.view.upgrade()) live.push_back(entry);
        }
    }
    return live;
}

std::vector<ViewEntry> live_explorer_windows(kelv::App& app) {
    const std::vector<ViewEntry> live = live_views(app);
    std::vector<ViewEntry> ordered;
    for (kelv::WindowId window : app.windows()) {
        auto found = std::find_if(live.begin(), live.end(), [&](const ViewEntry& e) { return e.window == window; });
        if (found != live.end()) ordered.push_back(*found);
    }
    return ordered;
}

void remove_deferred_placement(kelv::App& app, kelv::WindowId window) {
    if (DeferredPlacement* placement = app.try_global<DeferredPlacement>()) {
        std::erase(placement->windows, window);
    }
}

bool request_onboarding_gate(kelv::App& app, bool force) {
    if (!app.has_global<GateWait>()) app.set_global(GateWait{});
    GateWait& gate = app.global<GateWait>();
    gate.requested = true;
    if (!force && gate.waiting) return true;
    const bool panel_runs = platform::launch_panel_process().has_value() || platform::is_instance_running(false);
    if (gate.waiting) return true;
    if (!panel_runs) {
        gate.requested = false;
        return false;
    }
    gate.waiting = true;
    spawn_onboarding_wait_task(app);
    return true;
}

} // namespace vorna::ui

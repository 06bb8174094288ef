#include "ui/update/update_host.h"

#include "core/update/update_texts.h"
#include "kelv/window/window.h"
#include "ui/shell/windows.h"
#include "ui/update/update_tasks.h"
#include "ui/update/update_window.h"

namespace vorna::ui {

namespace {

std::optional<kelv::Entity<UpdateWindow>> open_view(kelv::App& app, const Updates& updates) {
    if (!updates.window || app.window(updates.window->window) == nullptr) return std::nullopt;
    return updates.window->view.upgrade();
}

} // namespace

bool is_update_required(kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    return updates != nullptr && updates->updater && core::update_required(updates->updater->policy_now());
}

void open_update_window(kelv::App& app, bool announce, std::uint8_t trigger) {
    Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return;
    std::shared_ptr<core::Updater> updater = updates->updater;
    if (std::optional<kelv::Entity<UpdateWindow>> view = open_view(app, *updates)) {
        const kelv::WindowId id = updates->window->window;
        view->update(app, [announce](UpdateWindow& window, kelv::Context<UpdateWindow>& cx) {
            if (!announce) window.announce = false;
            cx.notify();
        });
        if (kelv::Window* window = app.window(id)) window->platform_window().activate();
    } else {
        UpdateWindow content{.announce = announce, .theme = updates->theme, .language = updates->language};
        kelv::WindowOptions options;
        options.params.bounds = centred_bounds(app, {update_window_width, update_window_height});
        options.params.title = std::string(core::update_window_title(updates->language));
        options.params.app_id = std::string(update_app_id);
        std::optional<kelv::WeakEntity<UpdateWindow>> weak;
        auto opened = app.open_window_with_view<UpdateWindow>(std::move(options), [&](kelv::Window&, kelv::App& app) {
            kelv::Entity<UpdateWindow> entity = app.new_entity_value(std::move(content));
            weak = entity.downgrade();
            return entity;
        });
        // Opening a window may have changed the globals: look again.
        if (opened && weak) {
            if (Updates* now = app.try_global<Updates>()) now->window = Updates::WindowRecord{*opened, *weak};
            if (kelv::Window* window = app.window(*opened))
                window->platform_window().on_should_close([&app] { return update_window_should_close(app); });
        }
    }
    app.platform().activate(false);
    if (trigger != no_update_check) check_for_updates(app, std::move(updater), trigger);
}

bool update_window_should_close(kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return true;
    // A download goes on behind a closed window; an install does not wait for one.
    const core::UpdatePhase::Kind phase = updates->updater->snapshot().phase.kind;
    if (phase == core::UpdatePhase::Kind::Installing) return false;
    if (is_update_required(app)) quit_for_update(app);
    return true;
}

void open_update_window_if_required(kelv::App& app) {
    if (is_update_required(app)) open_update_window(app, false, core::check_trigger_user_required);
}

void open_update_window_after_failed_install(kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return;
    const std::optional<core::UpdateResult> last = updates->updater->snapshot().last_result;
    if (last && last->phase != core::UpdateResultPhase::installed) open_update_window(app, false, no_update_check);
}

void refresh_update_window(kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->window) return;
    updates->window->view.update(app, [](UpdateWindow&, kelv::Context<UpdateWindow>& cx) { cx.notify(); });
}

void redraw_all_windows(kelv::App& app) {
    for (const kelv::WindowId id : app.windows()) {
        if (kelv::Window* window = app.window(id)) window->refresh();
    }
}

void set_update_theme(kelv::App& app, std::uint8_t theme) {
    Updates* updates = app.try_global<Updates>();
    if (updates == nullptr) return;
    updates->theme = theme;
    if (!updates->window) return;
    updates->window->view.update(app, [theme](UpdateWindow& window, kelv::Context<UpdateWindow>& cx) {
        window.theme = theme;
        cx.notify();
    });
}

void quit_for_update(kelv::App& app) {
    if (const Updates* updates = app.try_global<Updates>(); updates != nullptr && updates->quit) {
        updates->quit(app);
    } else {
        app.platform().quit();
    }
}

std::optional<kelv::WindowId> take_update_window(kelv::App& app) {
    Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->window) return std::nullopt;
    const kelv::WindowId id = updates->window->window;
    updates->window.reset();
    return id;
}

} // namespace vorna::ui

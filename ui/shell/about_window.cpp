#include "ui/shell/about_window.h"

#include "core/app/about.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "platform/app_env/data_folder.h"
#include "platform/update/running_build.h"
#include "ui/shell/launch.h"
#include "ui/shell/windows.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"

namespace vorna::ui {

namespace {

std::optional<kelv::WindowId> open_card_window(kelv::App& app, AboutWindow content, kelv::Size size,
                                               std::optional<kelv::WeakEntity<AboutWindow>>* weak_out) {
    kelv::WindowOptions options;
    options.params.bounds = centred_bounds(app, size);
    options.params.title = content.title;
    options.params.app_id = std::string(about_app_id);
    auto opened = app.open_window_with_view<AboutWindow>(std::move(options), [&](kelv::Window&, kelv::App& app) {
        kelv::Entity<AboutWindow> view = app.new_entity_value(std::move(content));
        if (weak_out != nullptr) *weak_out = view.downgrade();
        return view;
    });
    if (!opened) return std::nullopt;
    return *opened;
}

uikit::Palette current_palette(kelv::App& app) {
    return uikit::Palette::for_mode(theme_is_dark(app, theme_from_environment()));
}

} // namespace

kelv::AnyElement AboutWindow::render(kelv::Window& window, kelv::Context<AboutWindow>& cx) {
    if (window.platform_window().title() != title) window.platform_window().set_title(title);
    auto body_box = kelv::div().text_size(13).text_color(uikit::hsla(palette.text_secondary));
    if (note) body_box = std::move(body_box).child(kelv::div().child(kelv::text(*note)));

    std::vector<kelv::AnyElement> trailing;
    trailing.push_back(uikit::primary_button(
        {.on_click = uikit::click_handler([weak = cx.weak_entity(), tracked = tracked,
                                           id = window.id()](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
             if (tracked) {
                 if (AboutHost* host = app.try_global<AboutHost>()) host->about.reset();
             }
             // Closed once the click's dispatch is over: the window's tree is still in use.
             app.foreground_executor().spawn([&app, id]() -> kelv::Task<void> {
                 app.close_window(id);
                 co_return;
             }).detach();
         }),
         .id = "about-close",
         .label = std::string(core::ui_text(language, core::text::close)),
         .height = 28},
        palette));

    return kelv::div()
        .size_full()
        .flex()
        .bg(uikit::hsla(palette.background))
        .text_color(uikit::hsla(palette.text))
        .child(uikit::dialog_card({.title = heading, .message = body, .icon = "info", .width = 360}, kelv::AnyElement(),
                                  std::move(body_box), {}, std::move(trailing), palette));
}

void open_about_window(kelv::App& app) {
    AboutHost* host = app.try_global<AboutHost>();
    if (host == nullptr) return;
    if (host->about && app.window(host->about->window) != nullptr && host->about->view.upgrade()) {
        if (kelv::Window* window = app.window(host->about->window)) window->platform_window().activate();
        app.platform().activate(false);
        return;
    }
    const platform::RunningBuild running = platform::current_build();
    const core::AboutInfo info =
        core::about_info(host->language, running.version, running.build, platform::development_build());
    AboutWindow content{.body = info.version_line,
                        .title = info.title,
                        .heading = info.product,
                        .note = info.dev_label,
                        .palette = current_palette(app),
                        .tracked = true,
                        .language = host->language};
    const kelv::Size size{360, info.dev_label ? 164.f : 140.f};
    std::optional<kelv::WeakEntity<AboutWindow>> weak;
    const std::optional<kelv::WindowId> window = open_card_window(app, std::move(content), size, &weak);
    // The host is looked up again: opening a window may have changed the globals.
    if (window && weak) {
        if (AboutHost* now = app.try_global<AboutHost>()) now->about = AboutHost::Record{*window, *weak};
    }
    app.platform().activate(false);
}

void open_message_window(kelv::App& app, std::string title, std::string message) {
    const AboutHost* host = app.try_global<AboutHost>();
    const core::UiLanguage language = host != nullptr ? host->language : core::UiLanguage::Korean;
    AboutWindow content{.body = std::move(message),
                        .title = std::move(title),
                        .heading = std::string(core::product_name),
                        .note = std::nullopt,
                        .palette = current_palette(app),
                        .tracked = false,
                        .language = language};
    (void)open_card_window(app, std::move(content), {420, 140}, nullptr);
    app.platform().activate(false);
}

} // namespace vorna::ui

#include "ui/update/update_window.h"

#include <cmath>

#include "core/update/update_values.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "platform/update/running_build.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"

namespace vorna::ui {

namespace {

bool window_is_dark(kelv::Window& window, std::uint8_t theme) {
    if (theme != 2) return theme == 1;
    const kelv::WindowAppearance appearance = window.platform_window().appearance();
    return appearance == kelv::WindowAppearance::dark || appearance == kelv::WindowAppearance::vibrant_dark;
}

kelv::AnyElement progress_track(const uikit::Palette& palette, std::uint8_t percent) {
    const float filled = static_cast<float>(std::min<std::uint8_t>(percent, 100)) / 100.f;
    return kelv::div()
        .id("update-progress")
        .role("progressbar")
        .aria_value(std::to_string(percent))
        .w_full()
        .h(6)
        .rounded(3)
        .bg(uikit::hsla(palette.muted))
        .child(kelv::div().id("update-progress-fill").h_full().w(kelv::relative(filled)).rounded(3).bg(
            uikit::hsla(palette.primary)));
}

kelv::AnyElement body(const core::UpdateWindowTexts& texts, const uikit::Palette& palette) {
    auto column = kelv::div().flex_col().gap(10);
    // Each line speaks for itself to assistive technology: role and label.
    const auto line = [&](const std::string& text, float size, std::optional<kelv::FontWeight> weight, uikit::Rgba colour,
                          const char* id, const char* role) {
        auto d = kelv::div().id(id).role(role).aria_label(text).text_size(size).text_color(uikit::hsla(colour));
        if (weight) d = std::move(d).font_weight(*weight);
        return std::move(d).child(kelv::text(text));
    };
    if (texts.required_note)
        column = std::move(column).child(line(*texts.required_note, 13, std::nullopt, palette.text, "update-required", "note"));
    if (texts.status)
        column = std::move(column).child(line(*texts.status, 13, kelv::FontWeight::medium, palette.text, "update-status", "status"));
    if (texts.show_progress) column = std::move(column).child(progress_track(palette, texts.progress_percent));
    if (texts.notes) {
        column = std::move(column).child(kelv::div()
                                             .id("update-notes")
                                             .role("note")
                                             .aria_label(*texts.notes)
                                             .max_h(kelv::px(260))
                                             .overflow_y_scroll()
                                             .p(10)
                                             .rounded(8)
                                             .bg(uikit::hsla(palette.muted))
                                             .text_size(12)
                                             .child(kelv::text(*texts.notes)));
    }
    if (texts.detail)
        column = std::move(column).child(line(*texts.detail, 12, std::nullopt, palette.text_secondary, "update-detail", "note"));
    return column;
}

// Closing from inside the click's dispatch would pull the tree out from under it.
void close_later(kelv::App& app, kelv::WindowId id) {
    app.foreground_executor()
        .spawn([&app, id]() -> kelv::Task<void> {
            app.close_window(id);
            co_return;
        })
        .detach();
}

void press_primary(std::uint8_t action, kelv::Window&, kelv::App& app) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return;
    std::shared_ptr<core::Updater> updater = updates->updater;
    switch (action) {
    case core::primary_action_check: {
        const bool required = core::update_required(updater->policy_now());
        check_for_updates(app, std::move(updater),
                          required ? core::check_trigger_user_required : core::check_trigger_user);
        return;
    }
    case core::primary_action_download:
        // The download only: the restart waits for Install and Restart.
        start_update_download(app, std::move(updater), false);
        refresh_update_window(app);
        return;
    default: start_update_install(app, std::move(updater)); return;
    }
}

void press_dismiss(std::uint8_t action, kelv::Window& window, kelv::App& app) {
    if (action == core::dismiss_action_quit) {
        quit_for_update(app);
        return;
    }
    if (action == core::dismiss_action_cancel) {
        if (const Updates* updates = app.try_global<Updates>(); updates != nullptr && updates->updater)
            (void)updates->updater->cancel_download();
        refresh_update_window(app);
        return;
    }
    (void)take_update_window(app);
    close_later(app, window.id());
}

} // namespace

kelv::AnyElement update_window_content(const core::UpdateWindowTexts& texts, const uikit::Palette& palette,
                                       UpdateWindowActions actions) {
    std::vector<kelv::AnyElement> leading;
    if (texts.download_page_label) {
        leading.push_back(uikit::secondary_button(
            {.on_click = uikit::click_handler([open = actions.download_page](const kelv::ClickEvent&, kelv::Window&,
                                                                            kelv::App& app) { open(app); }),
             .id = "update-download-page",
             .label = *texts.download_page_label},
            palette));
    }
    // The dismiss button keeps the row's end and the primary one comes and
    // goes to its left, where no button was: a check that lands as the user
    // goes for Quit never slides the install under the pointer.
    std::vector<kelv::AnyElement> trailing;
    if (texts.primary_label) {
        trailing.push_back(uikit::primary_button(
            {.on_click = uikit::click_handler([primary = actions.primary, action = texts.primary_action](
                                                  const kelv::ClickEvent&, kelv::Window& window,
                                                  kelv::App& app) { primary(action, window, app); }),
             .id = "update-primary",
             .label = *texts.primary_label,
             .enabled = texts.primary_enabled},
            palette));
    }
    trailing.push_back(uikit::secondary_button(
        {.on_click = uikit::click_handler([dismiss = actions.dismiss, action = texts.dismiss_action](
                                              const kelv::ClickEvent&, kelv::Window& window,
                                              kelv::App& app) { dismiss(action, window, app); }),
         .id = "update-dismiss",
         .label = texts.dismiss_label,
         .enabled = texts.dismiss_enabled},
        palette));
    return kelv::div()
        .size_full()
        .flex()
        .bg(uikit::hsla(palette.background))
        .text_color(uikit::hsla(palette.text))
        .child(uikit::dialog_card(
            {.title = texts.title, .message = texts.versions, .icon = "arrow-down-to-line", .width = update_window_width},
            kelv::AnyElement(), body(texts, palette), std::move(leading), std::move(trailing), palette));
}

kelv::AnyElement UpdateWindow::render(kelv::Window& window, kelv::Context<UpdateWindow>& cx) {
    const uikit::Palette palette = uikit::Palette::for_mode(window_is_dark(window, theme));
    const Updates* updates = cx.app().try_global<Updates>();
    if (updates == nullptr || !updates->updater) return kelv::div();
    const core::UpdateSnapshot snapshot = updates->updater->snapshot();
    core::UpdateWindowTexts texts = core::update_status_texts(snapshot, snapshot.version, announce, language);
    // A build without a download page has nothing to open.
    if (platform::download_page_address().empty()) texts.download_page_label.reset();
    if (window.platform_window().title() != texts.title) window.platform_window().set_title(texts.title);
    // A window already at its size is never asked again.
    const float target = texts.notes ? update_window_height_with_notes : update_window_height;
    if (std::abs(window.platform_window().content_size().height - target) > 1.f)
        window.platform_window().resize({update_window_width, target});
    return update_window_content(texts, palette,
                                 {.primary = press_primary,
                                  .dismiss = press_dismiss,
                                  .download_page =
                                      [](kelv::App& app) {
                                          app.platform().open_url(platform::download_page_address());
                                      }});
}

} // namespace vorna::ui

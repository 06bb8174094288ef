#include "ui/chrome/overlay_layers.h"

#include <array>

#include "core/menus/explorer_menus.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/app/app.h"
#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/window/window.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

// The access question's rows, in the order of AccessText.
constexpr std::array<core::TextId, 9> access_rows = {
    core::text::full_disk_access_title,
    core::text::full_disk_access_optional,
    core::text::full_disk_access_no_prompts,
    core::text::full_disk_access_no_prompts_detail,
    core::text::full_disk_access_protected_folders,
    core::text::full_disk_access_protected_folders_detail,
    core::text::full_disk_access_note,
    core::text::index_guide_later,
    core::text::open_system_settings,
};

// The gate's rows, in the order of GateText: it says what the update window
// says of the same update.
constexpr std::array<core::TextId, 6> gate_rows = {
    core::text::update_required_title, core::text::update_required_note, core::text::update_available,
    core::text::update_view,           core::text::update_check_again,   core::text::update_policy_unchecked,
};

std::string text_string(std::string_view text) { return std::string(text); }

kelv::AnyElement archive_progress_card(const ArchiveJob& job, core::UiLanguage language, const uikit::Palette& palette) {
    const ArchiveProgressValue progress = job.progress->read();
    const double fraction = archive_progress_fraction(progress);
    const std::string id = std::to_string(job.id);
    auto header = kelv::div()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .child(kelv::div()
                                 .flex_1()
                                 .min_w(0)
                                 .text_size(13)
                                 .font_weight(kelv::FontWeight::semibold)
                                 .truncate()
                                 .text_color(uikit::hsla(palette.text))
                                 .child(kelv::text(core::archive_task_title(job.task, language))))
                      .child(kelv::div().flex_none().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(
                          kelv::text(archive_progress_percent(fraction))));
    auto cancel = uikit::click_handler([cancel = job.cancel](const kelv::ClickEvent&, kelv::Window& window, kelv::App&) {
        cancel->store(true);
        window.refresh();
    });
    auto footer = kelv::div()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .child(kelv::div()
                                 .flex_1()
                                 .min_w(0)
                                 .text_size(11)
                                 .truncate()
                                 .text_color(uikit::hsla(palette.text_secondary))
                                 .child(kelv::text(archive_progress_title(language, progress.current))))
                      .child(uikit::secondary_button({.on_click = std::move(cancel),
                                                      .id = "archive-cancel-" + id,
                                                      .label = std::string(core::ui_text(language, core::text::cancel)),
                                                      .height = 24},
                                                     palette));
    return kelv::div()
        .id("archive-progress-" + id)
        .w(320)
        .p(12)
        .flex_col()
        .gap(8)
        .rounded(12)
        .bg(uikit::hsla(palette.elevated))
        .border(1)
        .border_color(uikit::hsla(palette.border))
        .shadow({kelv::BoxShadow{.color = kelv::hsla(0, 0, 0, 0.06f), .offset = {0, 2}, .blur_radius = 12}})
        .occlude()
        .child(std::move(header))
        .child(archive_progress_bar(palette, fraction))
        .child(std::move(footer));
}

kelv::AnyElement access_question_row(const uikit::Palette& palette, std::string_view icon, std::string_view title,
                                     std::string_view detail) {
    return kelv::div()
        .flex_row()
        .gap(10)
        .child(uikit::icon(icon, 16, palette.accent))
        .child(kelv::div()
                   .flex_1()
                   .min_w(0)
                   .flex_col()
                   .gap(2)
                   .child(kelv::div().text_size(13).font_weight(kelv::FontWeight::semibold).text_color(uikit::hsla(palette.text)).child(
                       kelv::text(text_string(title))))
                   .child(kelv::div().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(
                       kelv::text(text_string(detail)))));
}

} // namespace

std::string_view access_question_text(core::UiLanguage language, AccessText text) {
    return core::ui_text(language, access_rows.at(static_cast<std::size_t>(text)));
}

std::string_view update_gate_text(core::UiLanguage language, GateText text) {
    return core::ui_text(language, gate_rows.at(static_cast<std::size_t>(text)));
}

kelv::AnyElement archive_progress_bar(const uikit::Palette& palette, double fraction) {
    const float filled = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
    return kelv::div().w_full().h(5).rounded(3).bg(uikit::hsla(palette.muted)).child(
        kelv::div().h_full().w(kelv::relative(filled)).rounded(3).bg(uikit::hsla(palette.accent)));
}

std::optional<kelv::AnyElement> archive_progress_layer(const std::vector<ArchiveJob>& jobs, bool progress_sheet_open,
                                                       core::UiLanguage language, const uikit::Palette& palette) {
    auto layer = kelv::div().id("archive-progress-layer").absolute().right(16).bottom(44).flex_col().gap(8);
    bool any = false;
    for (const ArchiveJob& job : jobs) {
        if (progress_sheet_open && job.reports_to_sheet()) continue;
        layer = std::move(layer).child(archive_progress_card(job, language, palette));
        any = true;
    }
    if (!any) return std::nullopt;
    return layer;
}

std::optional<kelv::AnyElement> access_question_layer(kelv::App& app, core::UiLanguage language,
                                                      const uikit::Palette& palette) {
    const AccessQuestion* question = app.try_global<AccessQuestion>();
    if (question == nullptr || !question->pending || !question->pending()) return std::nullopt;
    const auto text = [language](AccessText t) { return text_string(access_question_text(language, t)); };
    auto answer = [](bool later) {
        return uikit::click_handler([later](const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
            if (const AccessQuestion* q = app.try_global<AccessQuestion>(); q != nullptr && q->answer)
                q->answer(later, window.id(), app);
        });
    };
    auto body = kelv::div()
                    .id("access-question")
                    .flex_col()
                    .gap(12)
                    .child(access_question_row(palette, "folder", access_question_text(language, AccessText::row1_title),
                                               access_question_text(language, AccessText::row1_detail)))
                    .child(access_question_row(palette, "search", access_question_text(language, AccessText::row2_title),
                                               access_question_text(language, AccessText::row2_detail)))
                    .child(kelv::div()
                               .p(12)
                               .rounded(10)
                               .bg(uikit::hsla(palette.elevated))
                               .text_size(12)
                               .text_color(uikit::hsla(palette.text))
                               .child(kelv::text(text(AccessText::note))));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(uikit::secondary_button(
        {.on_click = answer(true), .id = "access-later", .label = text(AccessText::later), .height = 28}, palette));
    buttons.push_back(uikit::primary_button(
        {.on_click = answer(false), .id = "access-open", .label = text(AccessText::open), .height = 28}, palette));
    auto card = uikit::dialog_card({.title = text(AccessText::title),
                                    .message = text(AccessText::message),
                                    .icon = "info",
                                    .width = 520},
                                   kelv::div(), std::move(body), {}, std::move(buttons), palette);
    return sheet_scrim(std::move(card), palette, "access-scrim");
}

std::optional<kelv::AnyElement> update_gate_layer(kelv::App& app, const uikit::Palette& palette) {
    const Updates* updates = app.try_global<Updates>();
    if (updates == nullptr || !updates->updater) return std::nullopt;
    const core::PolicyState policy = updates->updater->policy_now();
    if (!core::update_required(policy)) return std::nullopt;
    const core::UiLanguage language = updates->language;
    const auto text = [language](GateText t) { return text_string(update_gate_text(language, t)); };
    auto card = kelv::div()
                    .w(440)
                    .flex_col()
                    .items_center()
                    .gap(14)
                    .p(32)
                    .child(uikit::icon_badge("arrow-down-to-line", palette.accent, 48))
                    .child(kelv::div().text_size(15).font_weight(kelv::FontWeight::semibold).text_color(uikit::hsla(palette.text)).child(
                        kelv::text(text(GateText::title))))
                    .child(kelv::div().text_size(13).text_center().text_color(uikit::hsla(palette.text_secondary)).child(
                        kelv::text(text(GateText::message))))
                    .child(kelv::div().id("update-gate-version").text_size(12).text_color(uikit::hsla(palette.text)).child(
                        kelv::text(core::fill_placeholders(update_gate_text(language, GateText::version),
                                                           {{"v", policy.policy->latest_version}}))))
                    .child(uikit::primary_button(
                        {.on_click = uikit::click_handler([](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                             open_update_window(app, false, core::check_trigger_user_required);
                         }),
                         .id = "update-gate-show",
                         .label = text(GateText::show),
                         .height = 28},
                        palette))
                    .child(uikit::clickable(
                        kelv::div()
                            .id("update-gate-recheck")
                            .h(24)
                            .flex_none()
                            .flex()
                            .items_center()
                            .px(6)
                            .rounded(6)
                            .hover([c = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = c; })
                            .active([c = uikit::hsla(palette.pressed)](kelv::Style& s) { s.background = c; })
                            .text_size(12)
                            .font_weight(kelv::FontWeight::medium)
                            .text_color(uikit::hsla(palette.accent))
                            .whitespace_nowrap()
                            .child(kelv::text(text(GateText::recheck))),
                        text(GateText::recheck), true,
                        uikit::click_handler([](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                            refresh_update_policy(app);
                        })));
    if (policy.attempted && !policy.fresh) {
        card = std::move(card).child(kelv::div().text_size(11).text_center().text_color(uikit::hsla(palette.text_secondary)).child(
            kelv::text(text(GateText::failure))));
    }
    return kelv::div()
        .id("update-gate")
        .absolute()
        .top(0)
        .left(0)
        .size_full()
        .flex()
        .items_center()
        .justify_center()
        .occlude()
        .bg(uikit::hsla(palette.chrome))
        .child(std::move(card));
}

std::vector<kelv::AnyElement> render_overlay_layers(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    std::vector<kelv::AnyElement> layers;
    if (view.menus->context_menu) {
        auto on_select = uikit::menu_select_handler(
            [weak = cx.weak_entity()](std::size_t index, const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
                weak.update(app, [&](ExplorerView& view, ExplorerView::Cx& cx) { activate_context_menu_item(view, index, window, cx); });
            });
        auto stop = [](const kelv::MouseDownEvent&, kelv::Window& window, kelv::App&) { window.stop_propagation(); };
        auto close = cx.listener<kelv::MouseDownEvent>(
            [](ExplorerView& view, const kelv::MouseDownEvent& event, kelv::Window& window, ExplorerView::Cx& cx) {
                if (event.button != kelv::MouseButton::left && event.button != kelv::MouseButton::right) return;
                close_context_menu(view, cx);
                view.focus_handle.focus(window);
            });
        auto menu = kelv::div()
                        .id("context-menu")
                        .on_mouse_down(kelv::MouseButton::left, stop)
                        .on_mouse_down(kelv::MouseButton::right, stop)
                        .child(uikit::scrolling_dropdown_menu(
                            context_menu_items(view.menus->context_menu->items, view.shortcuts, view.language()),
                            view.menus->context_menu->highlighted, view.menus->context_menu->scroll, 250,
                            uikit::menu_max_height(window.viewport_size().height), std::move(on_select), view.palette,
                            uikit::menu_max_width(window.viewport_size().width)));
        // A menu that does not fit beside the pointer opens on its other side (above it, to
        // its left), else as far in as it must; one taller than the window scrolls.
        auto placed = kelv::anchored()
                          .at(view.menus->context_menu->position)
                          .fit_by(kelv::AnchorFit::flip)
                          .window_margin(uikit::menu_window_margin)
                          .child(std::move(menu));
        layers.push_back(kelv::div()
                             .id("context-menu-layer")
                             .absolute()
                             .top(0)
                             .left(0)
                             .size_full()
                             .occlude()
                             .on_any_mouse_down(std::move(close))
                             .child(kelv::deferred(std::move(placed))));
    }
    if (std::optional<kelv::AnyElement> sheet_layer = render_sheet_overlay(view, window, cx)) layers.push_back(std::move(*sheet_layer));
    if (std::optional<kelv::AnyElement> cards = archive_progress_layer(
            view.archive->archive_jobs, view.sheet && view.sheet->is<sheet::ArchiveProgress>(), view.language(), view.palette)) {
        layers.push_back(std::move(*cards));
    }
    if (std::optional<kelv::AnyElement> question = access_question_layer(cx.app(), view.language(), view.palette)) {
        layers.push_back(std::move(*question));
    }
    if (std::optional<kelv::AnyElement> gate = update_gate_layer(cx.app(), view.palette)) layers.push_back(std::move(*gate));
    return layers;
}

} // namespace vorna::ui

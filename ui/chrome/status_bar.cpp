// The status bar at the bottom of the main column: the item and selection
// counts on the left, the view-mode buttons and the tile-size slider on the
// right.
#include <algorithm>
#include <cmath>

#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "uikit/fitting_row.h"
#include "uikit/frames.h"
#include "ui/chrome/place_labels.h"
#include "ui/chrome/status_bar.h"

namespace vorna::ui {

namespace {

constexpr float slider_width = 96;
// The index line gives way this many times faster than the controls when the bar is short of room.
constexpr float index_line_shrink = 100;

} // namespace

std::optional<double> tile_size_at(float x, float track_left, float track_width) {
    if (!(track_width > 0)) return std::nullopt;
    // In 32-bit floats as the pointer gives them; a pointer or track that
    // makes no number (a NaN position, an infinite width) lands on the smallest size.
    const double t = static_cast<double>((x - track_left) / track_width);
    if (!std::isfinite(t)) return core::min_tile_size;
    // std::round takes halves away from zero: a quarter of the track (132.5) is 133.
    return std::round(std::clamp(t, 0.0, 1.0) * (core::max_tile_size - core::min_tile_size) + core::min_tile_size);
}

double stepped_tile_size(double current, std::int32_t steps) {
    return std::clamp(current + steps * tile_size_step, core::min_tile_size, core::max_tile_size);
}

std::string status_counts_text(core::UiLanguage language, const core::PaneSnapshot& pane) {
    // Counts group their digits as the language writes them ("1.234" in German).
    const auto count = [language](std::uint64_t n) { return core::format_count(language, n); };
    std::string text = core::fill_text(language, core::text::item_count, {{"n", count(pane.entry_count)}});
    if (pane.selected_count == 0) return text;
    text += " · ";
    if (pane.selected_size > 0) {
        text += core::fill_text(language, core::text::selected_count_and_size,
                                {{"n", count(pane.selected_count)},
                                 {"size", core::format_byte_size(language, pane.selected_size)}});
    } else {
        text += core::fill_text(language, core::text::selected_count, {{"n", count(pane.selected_count)}});
    }
    return text;
}

void StatusBarView::set_tile_size(float x, bool persist, Cx& cx) {
    // A slider not laid out yet has no track to measure against.
    const std::optional<double> size = tile_size_at(x, tile_slider->track_left, tile_slider->track_width);
    if (!size) return;
    cx.emit(ChromeRequest{ChromeRequest::Dispatch{{core::ScreenCommand::SetTileSize{*size, persist}}}});
}

void StatusBarView::step_tile_size(std::int32_t steps, Cx& cx) {
    const double size = stepped_tile_size(inputs.pane.settings.tile_size, steps);
    cx.emit(ChromeRequest{ChromeRequest::Dispatch{{core::ScreenCommand::SetTileSize{size, true}}}});
}

kelv::AnyElement StatusBarView::render(kelv::Window&, Cx& cx) {
    const core::PaneSnapshot& pane = inputs.pane;
    const uikit::Palette& palette = inputs.palette;
    const core::UiLanguage lang = inputs.language;
    const std::string counts = status_counts_text(lang, pane);
    const kelv::WeakEntity<StatusBarView> weak = cx.weak_entity();

    std::vector<kelv::AnyElement> modes;
    for (const core::ViewMode mode : status_view_mode_order) {
        const ViewModeInfo& info = view_mode_info(mode);
        const core::ContextCommand command = core::ContextCommand::set_view_mode(info.mode);
        modes.push_back(uikit::icon_button(
            {.on_click = uikit::click_handler(
                 [weak, command](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                     // The window brings the listing back from the storage view as well.
                     weak.update(app, [&](StatusBarView&, Cx& cx) { cx.emit(ChromeRequest{ChromeRequest::RunAction{command}}); });
                 }),
             .icon = std::string(info.icon),
             .id = "status:view:" + std::string(info.name),
             .label = std::string(core::ui_text(lang, info.long_label)),
             .width = 26,
             .height = 22,
             .icon_size = 12,
             .selected = pane.settings.mode == info.mode && !inputs.storage_view},
            palette));
    }

    // The slider: a track with a knob; a press sets the size at once, moves
    // with the button held follow it and the release stores it.
    const double tile = pane.settings.tile_size;
    const float fraction = static_cast<float>((tile - core::min_tile_size) / (core::max_tile_size - core::min_tile_size));
    auto probe = kelv::canvas([cell = tile_slider](kelv::Bounds b, kelv::CanvasPainter&) {
                     cell->track_left = b.left();
                     cell->track_width = b.size.width;
                 })
                     .absolute()
                     .inset(0);
    // An assistive program's increment and decrement do what the plus and minus buttons do.
    const kelv::Listener<kelv::AccessibleStepEvent> accessible_step = cx.listener<kelv::AccessibleStepEvent>(
        [](StatusBarView& view, const kelv::AccessibleStepEvent& e, kelv::Window&, Cx& cx) { view.step_tile_size(e.steps, cx); });
    auto slider = kelv::div()
                      .id("status:tile-size")
                      .role("slider")
                      .aria_label(std::string(core::ui_text(lang, core::text::thumbnail_size)))
                      .aria_value(std::to_string(static_cast<int>(tile)))
                      .aria_range(core::min_tile_size, core::max_tile_size, tile_size_step)
                      .on_accessible_increment(accessible_step)
                      .on_accessible_decrement(accessible_step)
                      .relative_position()
                      .w(slider_width)
                      .h(16)
                      .flex_none()
                      .flex()
                      .items_center()
                      .cursor_pointer()
                      .child(std::move(probe))
                      .child(kelv::div().w_full().h(3).rounded(2).bg(uikit::hsla(palette.muted)))
                      .child(kelv::div()
                                 .absolute()
                                 .top(2)
                                 .left(kelv::px(fraction * (slider_width - 12)))
                                 .w(12)
                                 .h(12)
                                 .rounded(6)
                                 .bg(uikit::hsla(palette.surface))
                                 .border(1)
                                 .border_color(uikit::hsla(palette.border)))
                      .on_mouse_down(kelv::MouseButton::left,
                                     cx.listener<kelv::MouseDownEvent>([](StatusBarView& view, const kelv::MouseDownEvent& e,
                                                                          kelv::Window&, Cx& cx) {
                                         view.tile_slider->dragging = true;
                                         view.set_tile_size(e.position.x, false, cx);
                                     }))
                      .on_mouse_move(cx.listener<kelv::MouseMoveEvent>(
                          [](StatusBarView& view, const kelv::MouseMoveEvent& e, kelv::Window&, Cx& cx) {
                              if (view.tile_slider->dragging && e.pressed_button == kelv::MouseButton::left) {
                                  view.set_tile_size(e.position.x, false, cx);
                              }
                          }))
                      .on_mouse_up(kelv::MouseButton::left,
                                   cx.listener<kelv::MouseUpEvent>([](StatusBarView& view, const kelv::MouseUpEvent& e,
                                                                      kelv::Window&, Cx& cx) {
                                       if (!view.tile_slider->dragging) return;
                                       view.tile_slider->dragging = false;
                                       view.set_tile_size(e.position.x, true, cx);
                                   }));

    const auto step_button = [&](std::int32_t steps, const char* icon, const char* id, core::TextId label) {
        return uikit::icon_button(
            {.on_click = uikit::click_handler([weak, steps](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                 weak.update(app, [steps](StatusBarView& view, Cx& cx) { view.step_tile_size(steps, cx); });
             }),
             .icon = icon,
             .id = id,
             .label = std::string(core::ui_text(lang, label)),
             .width = 18,
             .height = 18,
             .icon_size = 10},
            palette);
    };

    auto transfer = uikit::icon_button(
        {.on_click = uikit::click_handler([weak](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
             weak.update(app, [](StatusBarView&, Cx& cx) { cx.emit(ChromeRequest{ChromeRequest::OpenTransfers{}}); });
         }),
         .icon = "arrow-up-down",
         .id = "status:transfer",
         .label = std::string(core::ui_text(lang, core::text::transfer_queue)),
         .width = 26,
         .height = 22,
         .icon_size = 12},
        palette);

    return kelv::div()
        .id("status")
        .role("toolbar")
        .aria_label(std::string(core::ui_text(lang, core::text::status)))
        .w_full()
        // A line that needs two lines in a longer language makes the bar taller rather than lose its end.
        .min_h(28)
        .py(3)
        .flex_none()
        .px(12)
        .flex_row()
        .items_center()
        .gap(10)
        .bg(uikit::hsla(palette.surface))
        .text_size(11.5f)
        .text_color(uikit::hsla(palette.text_secondary))
        // The counts keep their whole text: the index line beside them gives way first,
        // wrapping onto a second line.
        .child(kelv::div()
                   .id("status:counts")
                   .role("status")
                   .aria_label(counts)
                   .flex_grow(1)
                   .flex_shrink_0()
                   .whitespace_nowrap()
                   .child(kelv::text(counts)))
        .when(inputs.index_line.has_value(),
              [&](kelv::Div&& div) {
                  return std::move(div).child(kelv::div()
                                                  .id("status:index")
                                                  .role("status")
                                                  .aria_label(*inputs.index_line)
                                                  .flex_grow(0)
                                                  // Well before the controls beside it.
                                                  .flex_shrink(index_line_shrink)
                                                  .flex_basis(kelv::px(320))
                                                  // Two lines at most, so that the smallest window keeps its
                                                  // listing's room; a longer line ends in an ellipsis (its
                                                  // whole text stays its accessible name).
                                                  .min_w(200)
                                                  .max_w(320)
                                                  .line_clamp(2)
                                                  .child(kelv::text(*inputs.index_line)));
              })
        // A narrow window leaves off the controls that do not fit, the slider first, then the
        // view-mode buttons (the View menu has every mode).
        .child(uikit::fitting_row(kelv::div().id("status:controls"), 22)
                   .flex_shrink(1)
                   .min_w(0)
                   .justify_end()
                   .items_center()
                   .gap(10)
                   .child(std::move(transfer))
                   .child(uikit::segmented_button_group(std::move(modes), palette, 22))
                   .child(kelv::div()
                              .flex_none()
                              .flex_row()
                              .items_center()
                              .gap(10)
                              .child(step_button(-1, "minus", "status:tile-smaller", core::text::smaller_thumbnails))
                              .child(std::move(slider))
                              .child(step_button(1, "plus", "status:tile-larger", core::text::larger_thumbnails))));
}

} // namespace vorna::ui
